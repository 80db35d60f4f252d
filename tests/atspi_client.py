#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's view of a program, through pyatspi, for tests/atspi.sh and bench/.
#
#   atspi_client.py walk APP            one line per object of APP's tree, depth first:
#                                       depth|role|name|states|screen x,y,w,h|window x,y,w,h|actions
#   atspi_client.py click APP NAME      does the action "click" of the object named NAME; prints
#                                       the states of the object named "Lamp" after it
#   atspi_client.py states APP NAME     the states of the object named NAME
#   atspi_client.py focus APP SECONDS   says "listening", then prints each focus event's object
#                                       role and name as "focus|role|name", and each change of a
#                                       window's active state as "active|1|role|name" (0 when it
#                                       goes), until SECONDS pass
#   atspi_client.py time-walk APP RUNS  walks APP's whole tree RUNS times (role, name, states,
#                                       extents of each object) and prints the times in ms
# APP is looked for among the desktop's applications for up to 20 s. Status 1 with a line on
# standard error when something is not there.
import sys
import time

import pyatspi


def fail(text):
    print("atspi_client: " + text, file=sys.stderr)
    sys.exit(1)


def find_app(name):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    fail("no application named %r on the desktop" % name)


def states(obj):
    return " ".join(sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()))


def extents(obj, kind):
    e = obj.queryComponent().getExtents(kind)
    return "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height)


def actions(obj):
    try:
        a = obj.queryAction()
    except NotImplementedError:
        return ""
    return " ".join(a.getName(i) for i in range(a.nActions))


def walk(obj, depth, out):
    if depth == 0:
        out.append("0|%s|%s|||" % (obj.getRoleName(), obj.name))
    else:
        out.append("%d|%s|%s|%s|%s|%s|%s" % (depth, obj.getRoleName(), obj.name, states(obj),
                                            extents(obj, pyatspi.DESKTOP_COORDS),
                                            extents(obj, pyatspi.WINDOW_COORDS), actions(obj)))
    for child in obj:
        walk(child, depth + 1, out)


def find(obj, name):
    if obj.name == name:
        return obj
    for child in obj:
        found = find(child, name)
        if found is not None:
            return found
    return None


def named(app, name):
    obj = find(app, name)
    if obj is None:
        fail("no object named %r in %s" % (name, app.name))
    return obj


def main(argv):
    if len(argv) < 3:
        fail("usage: atspi_client.py walk|click|states|focus|time-walk APP ...")
    command, app = argv[1], find_app(argv[2])
    if command == "walk":
        out = []
        walk(app, 0, out)
        print("\n".join(out))
    elif command == "click" and len(argv) == 4:
        action = named(app, argv[3]).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "click" not in names:
            fail("%s has no action click (%s)" % (argv[3], names))
        if not action.doAction(names.index("click")):
            fail("click of %s was refused" % argv[3])
        print(states(named(app, "Lamp")))
    elif command == "states" and len(argv) == 4:
        print(states(named(app, argv[3])))
    elif command == "focus" and len(argv) == 4:
        from gi.repository import GLib

        def heard(event):
            print("focus|%s|%s" % (event.source.getRoleName(), event.source.name), flush=True)

        def active(event):
            print("active|%d|%s|%s" % (event.detail1, event.source.getRoleName(),
                                       event.source.name), flush=True)

        pyatspi.Registry.registerEventListener(heard, "focus:")
        pyatspi.Registry.registerEventListener(active, "object:state-changed:active")
        GLib.timeout_add(int(float(argv[3]) * 1000), pyatspi.Registry.stop)
        GLib.idle_add(lambda: print("listening", flush=True) and False)
        pyatspi.Registry.start()
    elif command == "time-walk" and len(argv) == 4:
        # No caching of answers between walks: each walk asks the program again.
        for _ in range(int(argv[3])):
            pyatspi.Registry.clearCache(app) if hasattr(pyatspi.Registry, "clearCache") else None
            t0 = time.perf_counter()
            out = []
            walk(app, 0, out)
            print("%.2f %d" % ((time.perf_counter() - t0) * 1000, len(out)), flush=True)
    else:
        fail("unknown command or arguments: %s" % " ".join(argv[1:]))


main(sys.argv)
