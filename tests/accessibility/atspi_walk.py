#!/usr/bin/python3
"""What Orca would find in Sparvane, over AT-SPI: the program runs on an X server of its own (Xvfb)
with a private session bus and accessibility bus, and pyatspi reads its tree and walks its Tab chain
the way a screen reader does. No speech synthesiser is involved.

Usage: atspi_walk.py PROGRAM
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
TAB, ESCAPE = 0xFF09, 0xFF1B
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def start_environment(scratch):
    """An X server, a session bus and an accessibility bus of the test's own."""
    env = dict(os.environ)
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    env.update(HOME=scratch, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CACHE_HOME=os.path.join(scratch, "cache"),
               LC_ALL="C.UTF-8", TZ="UTC", NO_AT_BRIDGE="0")
    for name in ("QT_QPA_PLATFORM", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    processes = []
    read_end, write_end = os.pipe()
    processes.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"], pass_fds=[write_end], env=env,
                                      stderr=subprocess.DEVNULL))
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        display += chunk
    os.close(read_end)
    env["DISPLAY"] = ":" + display.decode().strip()

    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, text=True)
    processes.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    launcher = next(path for path in LAUNCHERS if os.path.exists(path))
    processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=env))
    return env, processes


def wait_for(what, timeout=20.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(step)
    return None


def main():
    program = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="sparvane-atspi-")
    env, processes = start_environment(scratch)
    # pyatspi finds the accessibility bus through the session bus and the display it is given.
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")})
    # No system bus: whatever a stray key might start, the program cannot reach the clock setter.
    program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/system_bus_socket")
    sparvane = None
    try:
        import pyatspi

        registry = pyatspi.Registry
        sparvane = subprocess.Popen([program], env=program_env, cwd=os.path.dirname(program))

        def application():
            desktop = registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name.lower() == "sparvane":
                    return app
            return None

        app = wait_for(application)
        if not check(app is not None, "the program never appeared on the accessibility bus"):
            return

        def window(title_start):
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name.startswith(title_start):
                    return child
            return None

        def descendants(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                yield child
                yield from descendants(child)

        def showing(node):
            return node.getState().contains(pyatspi.STATE_SHOWING)

        def in_combo_box(node):
            parent = node.parent
            while parent is not None:
                if parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                    return True
                parent = parent.parent
            return False

        def extents(node):
            return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def inside(inner, outer):
            return (inner.x >= outer.x and inner.y >= outer.y and inner.x + inner.width <= outer.x + outer.width
                    and inner.y + inner.height <= outer.y + outer.height)

        inputs = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                  pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LINK,
                  pyatspi.ROLE_LIST, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON}

        def check_tree(top, where):
            named = 0
            for node in descendants(top):
                role = node.getRole()
                check(role != pyatspi.ROLE_FRAME and role != pyatspi.ROLE_WINDOW,
                      "%s: %s %r sits inside the window with a window's role" % (where, node.getRoleName(), node.name))
                if role in inputs and showing(node):
                    label = node.name
                    if role == pyatspi.ROLE_COMBO_BOX:
                        for relation in node.getRelationSet():
                            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                                label = relation.getTarget(0).name
                    parent = node.parent
                    check(bool(label), "%s: a showing %s in %s %r has no name"
                          % (where, node.getRoleName(), parent.getRoleName() if parent else "-",
                             parent.name if parent else ""))
                    named += 1
            check(named > 0, "%s: no input control found" % where)

        def main_window_node():
            # Its title follows the UTC time; it is the window with the call-sign box.
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and any(n.name == "Call sign to look up" for n in descendants(child)):
                    return child
            return None

        main_window = wait_for(main_window_node)
        if not check(main_window is not None, "the main window is not in the tree"):
            return
        check_tree(main_window, "main window")

        def by_name(top, name):
            return next((n for n in descendants(top) if n.name == name), None)

        def focused():
            for node in descendants(app):
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node
            return None

        def press_key(keysym):
            registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
            time.sleep(0.15)

        def activate(top, label_name):
            # Without a window manager a click on a plain label makes the window active.
            label = by_name(top, label_name)
            box = extents(label)
            registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
            time.sleep(0.3)

        # The Tab chain, once round: only controls on screen, with names, the links and the icon among them.
        activate(main_window, "Call Sign Search:")
        frame = extents(main_window)
        visited = []
        for _ in range(40):
            press_key(TAB)
            node = wait_for(focused, timeout=2.0)
            if not check(node is not None, "Tab left nothing focused"):
                break
            key = (node.getRoleName(), node.name)
            if visited and key == visited[0]:
                break
            visited.append(key)
            check(showing(node), "Tab landed on %r, which is not showing" % (key,))
            check(inside(extents(node), frame), "Tab landed on %r outside the window" % (key,))
            check(bool(node.name), "Tab landed on a %s without a name" % node.getRoleName())
        print("Tab chain: " + "; ".join("%s %r" % stop for stop in visited), flush=True)
        names = [name for _, name in visited]
        for expected in ("HamCall DX Spots", "Tropospheric Ducting Forecast", "QTH Ham Classifieds",
                         "Open the synchronization panel", "Search engine", "Local time", "UTC time",
                         "Call sign to look up"):
            check(expected in names, "Tab never reaches %r" % expected)
        for hidden in ("Command4", "Synchronize Time", "Close the synchronization panel"):
            check(hidden not in names, "Tab reaches %r while it is out of sight" % hidden)
        check(("link", "HamCall DX Spots") in visited, "the DX spots link is not a link")

        # The sync panel, opened by the icon's press action: its controls show, with names.
        by_name(main_window, "Open the synchronization panel").queryAction().doAction(0)
        server = wait_for(lambda: next((n for n in descendants(main_window)
                                        if n.getRole() == pyatspi.ROLE_COMBO_BOX and showing(n)), None), timeout=5)
        check(server is not None, "the sync panel's server box does not show once the panel is open")
        check_tree(main_window, "main window with the sync panel")
        check(by_name(main_window, "Synchronize Time") is not None, "no 'Synchronize Time' in the open panel")

        # The monitor: the beacon on the air as text, the chosen band checked, Escape closes it.
        monitor_button = by_name(main_window, "NCDXF Beacon Monitor")
        monitor_button.queryAction().doAction(0)
        monitor = wait_for(lambda: window("NCDXF/IARU"))
        if check(monitor is not None, "the beacon monitor did not open"):
            check_tree(monitor, "beacon monitor")
            band = wait_for(lambda: by_name(monitor, "20 m band, 14.100 MHz"))
            if check(band is not None, "no band button named '20 m band, 14.100 MHz'"):
                band.queryAction().doAction(0)
                check(wait_for(lambda: band.getState().contains(pyatspi.STATE_CHECKED), timeout=3),
                      "the chosen band's button is not checked")
                on_air = wait_for(lambda: next((n for n in descendants(monitor)
                                                if n.name.startswith("On the air: ")), None), timeout=15)
                if check(on_air is not None, "no text names the beacon on the air"):
                    print("Read: " + on_air.name, flush=True)
                    check(showing(on_air), "the beacon on the air is not showing")
                    # Told without moving the focus: the window's notification carries the same words.
                    told = wait_for(lambda: next((n for n in descendants(monitor)
                                                  if n.getRole() == pyatspi.ROLE_NOTIFICATION), None), timeout=3)
                    if check(told is not None, "the monitor has no notification"):
                        check(told.name.startswith("On the air: "),
                              "the monitor's notification says %r" % told.name)
                # A closed combo box's own items (the follow list) are the toolkit's to expose.
                schedule = [n for n in descendants(monitor) if n.getRole() == pyatspi.ROLE_LIST_ITEM
                            and showing(n) and not in_combo_box(n)]
                check(not schedule, "the hidden schedule list exposes %d items as showing" % len(schedule))
            activate(monitor, "UTC Time")
            press_key(ESCAPE)
            check(wait_for(lambda: window("NCDXF/IARU") is None, timeout=5), "Escape did not close the monitor")
    finally:
        if sparvane is not None:
            sparvane.terminate()
            try:
                sparvane.wait(timeout=10)
            except subprocess.TimeoutExpired:
                sparvane.kill()
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
