#!/usr/bin/python3
"""Prints the accessibility tree of one running program, read through AT-SPI.

Usage: accessible_tree.py PID SECONDS [NAME...]

Waits up to SECONDS for the program with process id PID to show on the
accessibility bus with every NAME among its objects' names, then prints its
objects as a JSON list, each with its role, name, description, the image
description of an image, and the roles of its ancestors. Exits with 0 when
every NAME was found, 1 when some were missing at the end (the tree is
printed anyway), 2 when the program never appeared, 3 without pyatspi.
"""
import json
import sys
import time

try:
    import pyatspi
except ImportError as error:
    print("pyatspi cannot be imported: %s" % error, file=sys.stderr)
    sys.exit(3)


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:  # an application that went away meanwhile
            continue
    return None


def walk(accessible, ancestors, out, depth=0):
    try:
        node = {
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "description": accessible.description or "",
            "ancestors": ancestors,
        }
        if node["role"] == "image":
            try:
                node["image"] = accessible.queryImage().imageDescription or ""
            except NotImplementedError:
                node["image"] = None
        out.append(node)
        if depth > 40:
            return
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                walk(child, ancestors + [node["role"]], out, depth + 1)
    except Exception as error:  # an object destroyed while it is read
        out.append({"role": "error", "name": str(error), "description": "", "ancestors": ancestors})


def main():
    pid = int(sys.argv[1])
    end = time.time() + float(sys.argv[2])
    wanted = set(sys.argv[3:])
    nodes = []
    application = None
    while True:
        if application is None:
            application = find_application(pid)
        if application is not None:
            nodes = []
            walk(application, [], nodes)
            missing = wanted - {node["name"] for node in nodes}
            if not missing:
                break
        if time.time() > end:
            break
        time.sleep(0.3)
    if application is None:
        print("no application with process id %d on the accessibility bus" % pid, file=sys.stderr)
        sys.exit(2)
    print(json.dumps(nodes))
    missing = wanted - {node["name"] for node in nodes}
    if missing:
        print("missing: %s" % ", ".join(sorted(missing)), file=sys.stderr)
        sys.exit(1)


main()
