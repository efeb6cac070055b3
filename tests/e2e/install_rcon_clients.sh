#!/usr/bin/env bash
# Installs the npm RCON clients test_rcon.sh drives into DIR (the build tree,
# never the repository). Without npm or the registry it installs nothing and
# the test skips, saying so.
#   install_rcon_clients.sh DIR
DIR=${1:?usage: $0 install-dir}
mkdir -p "$DIR"
if [ -d "$DIR/node_modules/rcon-srcds" ] && [ -d "$DIR/node_modules/rcon-client" ]; then
    exit 0
fi
if ! command -v npm >/dev/null; then
    echo "npm is not installed: the RCON client test will skip"
    exit 0
fi
if ! timeout 180 npm install --prefix "$DIR" --no-audit --no-fund --no-save \
        rcon-srcds@2.1.1 rcon-client@4.2.5 >"$DIR/npm.log" 2>&1; then
    echo "npm could not install the RCON clients (no registry?): the RCON client test will skip"
    cat "$DIR/npm.log"
fi
exit 0
