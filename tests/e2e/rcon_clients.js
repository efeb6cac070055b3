// One RCON exchange with a client library from npm, for test_rcon.sh:
//   node rcon_clients.js NODE_MODULES srcds|rcon-client PORT PASSWORD COMMAND
// Prints the answer and exits 0; prints "refused: REASON" and exits 3 when
// the login or the command fails; exits 4 after 20 s without an end.
const [modules, client, port, password, command] = process.argv.slice(2);
setTimeout(() => { console.log('timeout'); process.exit(4); }, 20000).unref();

async function withSrcds() {
    const Rcon = require(modules + '/rcon-srcds').default;
    const server = new Rcon({ host: '127.0.0.1', port: Number(port), timeout: 5000 });
    try {
        await server.authenticate(password);
    } catch (e) {
        return { refused: e.message };
    }
    const answer = await server.execute(command);
    await server.disconnect();
    return { answer };
}

async function withRconClient() {
    const { Rcon } = require(modules + '/rcon-client');
    let server;
    try {
        server = await Rcon.connect({ host: '127.0.0.1', port: Number(port), password, timeout: 5000 });
    } catch (e) {
        return { refused: 'login: ' + e.message };
    }
    try {
        const answer = await server.send(command);
        await server.end();
        return { answer };
    } catch (e) {
        return { refused: 'command: ' + e.message };
    }
}

(client === 'srcds' ? withSrcds() : withRconClient()).then((result) => {
    if (result.refused !== undefined) {
        console.log('refused: ' + result.refused);
        process.exit(3);
    }
    process.stdout.write(result.answer);
    process.exit(0);
}, (e) => {
    console.log('error: ' + e.message);
    process.exit(5);
});
