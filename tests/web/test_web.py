#!/usr/bin/python3
"""The viewer in a headless Chromium, driven with real key and mouse events
over the DevTools protocol (tests/web/devtools.py).

    test_web.py CHECK SITE_DIR [DESKTOP_VIEWER]

CHECK is one of the names in CHECKS. Exits 0 when it holds, 1 when not, 77
(skipped) when Chromium or python3-websocket is missing. Every check ends
with the page's console searched for WebGL errors, exceptions and aborts.
"""
import base64
import os
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
try:
    import devtools
except ImportError:
    print("skipped: python3-websocket is not installed")
    sys.exit(SKIP)

FILES = "/home/web_user/terrainview"
DEM = "/work/shared/data/dem"  # as the terrain tests find the real tiles


def pixel(image, x, y):
    w, h, rows = image
    return tuple(rows[y][3 * x:3 * x + 3])


def console_text(b):
    """The console's lines as the viewer holds them (condump's text), the
    console open."""
    b.eval("FS.analyzePath('%s/shown.txt').exists && FS.unlink('%s/shown.txt'), true" % (FILES, FILES))
    b.type("condump shown.txt")
    b.key("Enter")
    b.wait_for("FS.analyzePath('%s/shown.txt').exists" % FILES)
    return b.eval("FS.readFile('%s/shown.txt', {encoding: 'utf8'})" % FILES)


def open_console(b):
    b.key("`")
    time.sleep(0.2)  # the band's slide: console.AnimTime, 0.1 s
    b.wait_frames(2)


def differing(a, b, threshold):
    """Pixels of two images whose channels differ by more than threshold."""
    count = 0
    for ra, rb in zip(a[2], b[2]):
        for i in range(0, len(ra), 3):
            if (abs(ra[i] - rb[i]) > threshold or abs(ra[i + 1] - rb[i + 1]) > threshold or
                    abs(ra[i + 2] - rb[i + 2]) > threshold):
                count += 1
    return count


def check_draws_terrain(b, args):
    b.open()
    image = b.canvas()
    # The start-up terrain is a new one each time: ground ahead may fill the
    # view or fall away below a valley (147 of the 1,536 samples of the lower
    # half were seen lit). A page that draws nothing leaves the canvas black,
    # with at most the notify lines at the top.
    lit = sum(1 for y in range(384, 768, 16) for x in range(0, 1024, 16) if sum(pixel(image, x, y)) > 8)
    assert lit > 40, "only %d of the lower half's 1536 sampled pixels are lit" % lit
    assert b.frames() > 5


def check_terrain_info(b, args):
    b.open()
    open_console(b)
    before = b.canvas()
    b.type("terrain.info")
    b.key("Enter")
    b.wait_frames(5)
    text = console_text(b)
    assert "Size: 513 x 513" in text and "Seed: " in text, text[-500:]
    assert differing(before, b.canvas(), 0) > 200, "the band shows nothing new"


def check_sky(b, args):
    b.open()
    # One known terrain (the start-up one is new at every start and may
    # fill the view); where its view shows the black background, the sky
    # shows after.
    open_console(b)
    for line in ("terrain.seed = 7", "terrain.generate"):
        b.type(line)
        b.key("Enter")
    b.key("`")
    time.sleep(0.2)
    b.wait_frames(2)
    before = b.canvas()
    background = [(x, y) for y in range(0, 384, 8) for x in range(0, 1024, 8) if pixel(before, x, y) == (0, 0, 0)]
    assert len(background) > 1000, "only %d background samples in the upper half" % len(background)
    open_console(b)
    b.type("sky = 1")
    b.key("Enter")
    b.key("`")
    time.sleep(0.2)
    b.wait_frames(2)
    after = b.canvas()
    sky = [p for p in (pixel(after, x, y) for x, y in background) if p[2] > 100 and p[2] > p[0]]
    assert len(sky) >= 0.95 * len(background), "%d of %d background samples show the sky" % (len(sky), len(background))


def check_reload_keeps_files(b, args):
    b.open()
    open_console(b)
    b.type("sky = 1")
    b.key("Enter")
    # Written back after the typed line's frame: nothing waits for the page
    # to be hidden.
    b.wait_for("!Module.syncing && FS.analyzePath('%s/.cvar_history').exists" % FILES)
    time.sleep(0.5)
    b.reload()
    open_console(b)
    b.key("Up")  # the last line typed before the reload, into the input row
    b.key("Enter")
    b.type("sky")
    b.key("Enter")
    b.wait_frames(3)
    lines = [l for l in console_text(b).splitlines() if l.strip()]
    # The Up line run again (its echo), then sky's value.
    assert lines[-3:-1] == ["sky = 1", "sky = 1"], lines[-6:]


def check_bound_key_keeps_setting(b, args):
    """A setting changed by a bound key, not by a typed line, is saved too."""
    b.open()
    open_console(b)
    b.type('bind k "console.notify.lines = 5"')
    b.key("Enter")
    b.key("`")
    time.sleep(0.2)
    b.wait_frames(2)
    b.key("k")
    settings = "%s/.console_settings" % FILES
    b.wait_for("FS.analyzePath('%s').exists && /notify\\.lines>\\s*5\\s*</.test(FS.readFile('%s', {encoding: 'utf8'}))"
               % (settings, settings), 10)
    b.wait_for("!Module.syncing")
    time.sleep(0.5)
    b.reload()
    open_console(b)
    b.type("console.notify.lines")
    b.key("Enter")
    b.wait_frames(3)
    lines = [l for l in console_text(b).splitlines() if l.strip()]
    assert "console.notify.lines = 5" in lines[-3:], lines[-6:]


def check_level_of_detail(b, args):
    """terrain.lod 1 without threads: the chunk tree is built a slice a frame
    on the page's one thread, then the frame is drawn in chunks (192
    triangles and 117 vertices each, skirts included)."""
    b.open()
    open_console(b)
    b.type("terrain.lod = 1")
    b.key("Enter")
    b.key("`")
    time.sleep(0.2)
    b.wait_frames(30)
    open_console(b)
    b.type("polyCount")
    b.key("Enter")
    b.wait_frames(3)
    line = [l for l in console_text(b).splitlines() if l.startswith("Polys: ")][-1]
    polys, verts = int(line.split()[1]), int(line.split()[3])
    assert verts > 0 and verts % 117 == 0 and polys * 117 == verts * 192, line


def check_file_input_import(b, args):
    path = os.path.join(DEM, "N44W072.hgt")
    if not os.path.exists(path):
        print("skipped: no " + path)
        sys.exit(SKIP)
    b.open()
    doc = b.call("DOM.getDocument")
    node = b.call("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector="#file")
    b.call("DOM.setFileInputFiles", files=[path], nodeId=node["nodeId"])
    # The page reads the file, writes it into the files folder and imports
    # it at once; its status line says when that returned.
    b.wait_for("document.getElementById('status').textContent == 'imported N44W072.hgt'", 120)
    open_console(b)
    text = console_text(b)
    # The whole tile read without GDAL, as the desktop reads it with GDAL.
    assert '"%s/N44W072.hgt": 1201 x 1201 samples' % FILES in text, text[-600:]
    assert "Error" not in text, text[-600:]
    b.type("terrain.info")
    b.key("Enter")
    assert "Size: 2049 x 2049" in console_text(b)
    # What needs GDAL or a socket is not in a page: one line each says so,
    # and the terrain stays.
    for line in ("terrain.drape N44W072.hgt", "rcon.port 27015", "terrain.info"):
        b.type(line)
        b.key("Enter")
    lines = [l for l in console_text(b).splitlines() if l.strip()]
    said = lines[lines.index("terrain.drape N44W072.hgt") - 1:]
    drape = 'Error: could not drape "N44W072.hgt": draping an image needs GDAL, which this build is without.'
    assert said[0] == drape and [l for l in said if l.startswith("Error")] == [drape], "\n".join(said)
    assert "-console: rcon.port: function not found" in said, "\n".join(said)
    assert "Size: 2049 x 2049" in said[-2], "\n".join(said)


def check_mouse_look(b, args):
    b.open()
    x, y, w, h = b.canvas_rect()
    b.click(x + 500, y + 400)
    b.wait_for("document.pointerLockElement === document.getElementById('canvas')", 10)

    def moved():
        before = b.canvas()
        b.send_all("Input.dispatchMouseEvent",
                   [dict(type="mouseMoved", x=x + 500 + 10 * i, y=y + 400 - 3 * i) for i in range(1, 11)])
        b.wait_frames(3)
        return differing(before, b.canvas(), 8)

    # The locked pointer turns the view; with the console open it does not.
    assert moved() > 50000, "the view did not turn"
    b.key("`")
    time.sleep(0.2)
    b.wait_frames(2)
    assert moved() < 100, "the view turned under the open console"


def check_files_as_downloads(b, args):
    b.open()
    open_console(b)
    # What the page hands the browser, by name and size; the console's own
    # files (history, settings) are never offered.
    cases = [("screenshot shot.png", "shot.png"), ("terrain.export out.r16", "out.r16"),
             ("save vars.xml", None)]
    for line, download in cases:
        b.type(line)
        b.key("Enter")
        b.wait_frames(4)
        b.eval("1")
        offered = [t for level, t in b.messages if t.startswith("terrainview: download ")]
        if download:
            assert any(t.startswith("terrainview: download %s (" % download) for t in offered), offered
    offered = [t.split()[2] for level, t in b.messages if t.startswith("terrainview: download ")]
    assert sorted(offered) == ["out.r16", "shot.png"], offered
    size = b.eval("FS.stat('%s/out.r16').size" % FILES)
    assert size == 513 * 513 * 2, size


def run_desktop(viewer, script, shot, workdir):
    with open(os.path.join(workdir, "initial.script"), "w") as f:
        f.write(script)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen([viewer], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    try:
        while not os.path.exists(os.path.join(workdir, shot)) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
    finally:
        p.terminate()
        p.wait(10)
    with open(os.path.join(workdir, shot), "rb") as f:
        return devtools.decode_png(f.read())


# The start-up view of one seed, console and notify lines out of the way,
# the scene with shaders on both sides.
PICTURE_SCRIPT = ("console.notify.lines = 0\nrenderer = shader\nterrain.seed = 7\nterrain.generate\n"
                  "wait 5; screenshot start.png\n")
# At most this share of pixels may differ by more than PICTURE_LEVELS in a
# channel: SwiftShader and llvmpipe rasterise edges and round colours
# differently.
PICTURE_SHARE, PICTURE_LEVELS = 0.005, 24


def check_picture_matches_desktop(b, args):
    if len(args) < 1 or not os.environ.get("DISPLAY"):
        print("skipped: no desktop viewer or display")
        sys.exit(SKIP)
    workdir = tempfile.mkdtemp(prefix="terrainview-desk-")
    desktop = run_desktop(args[0], PICTURE_SCRIPT, "start.png", workdir)
    b.open()
    b.eval("FS.writeFile('%s/initial.script', %r), true" % (FILES, PICTURE_SCRIPT))
    b.eval("new Promise(done => FS.syncfs(false, () => done(true)))")
    b.reload()
    b.wait_for("FS.analyzePath('%s/start.png').exists" % FILES)
    data = base64.b64decode(b.eval(
        "(() => { const d = FS.readFile('%s/start.png'); let s = '';"
        " for (let i = 0; i < d.length; i++) s += String.fromCharCode(d[i]); return btoa(s); })()" % FILES))
    web = devtools.decode_png(data)
    if os.environ.get("TERRAINVIEW_WEB_KEEP"):
        for name, image in (("desktop", desktop), ("web", web)):
            with open(os.path.join(os.environ["TERRAINVIEW_WEB_KEEP"], name + ".ppm"), "wb") as f:
                f.write(b"P6 %d %d 255\n" % (image[0], image[1]) + b"".join(image[2]))
    off = differing(desktop, web, PICTURE_LEVELS)
    share = off / (1024.0 * 768.0)
    print("picture: %.3f %% of pixels differ by more than %d levels" % (100 * share, PICTURE_LEVELS))
    lit = sum(1 for y in range(0, 768, 16) for x in range(0, 1024, 16) if sum(pixel(web, x, y)) > 60)
    assert lit > 400, "the browser's start-up picture is empty"
    assert share <= PICTURE_SHARE, "%.2f %% of the pixels differ (at most %.1f %%)" % (100 * share, 100 * PICTURE_SHARE)


CHECKS = {
    "draws_terrain": check_draws_terrain,
    "terrain_info": check_terrain_info,
    "sky": check_sky,
    "reload_keeps_files": check_reload_keeps_files,
    "bound_key_keeps_setting": check_bound_key_keeps_setting,
    "level_of_detail": check_level_of_detail,
    "file_input_import": check_file_input_import,
    "files_as_downloads": check_files_as_downloads,
    "mouse_look": check_mouse_look,
    "picture_matches_desktop": check_picture_matches_desktop,
}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in CHECKS:
        print("usage: test_web.py {%s} SITE_DIR [DESKTOP_VIEWER]" % ",".join(CHECKS))
        return 2
    if not devtools.chromium_path():
        print("skipped: Chromium is not installed")
        return SKIP
    site = sys.argv[2]
    if not os.path.exists(os.path.join(site, "terrainview.wasm")):
        print("skipped: no browser build in " + site)
        return SKIP
    with devtools.Browser(site) as b:
        CHECKS[sys.argv[1]](b, sys.argv[3:])
        b.eval("1")  # collect what the page printed last
        bad = b.errors()
        assert not bad, "the page's console: " + "; ".join(bad)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
