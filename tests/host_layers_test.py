#!/usr/bin/env python3
"""host_layers_test.py SOURCE_DIR: the folders directly under host/ include
one another's headers in one direction only. Reads every `#include "host/..."`
line of the non-test code (files named *_test*, and testdata/ folders, are
left out) and fails, naming the arrows, when they close a cycle, so that a
capability never reaches back into a folder that builds on it."""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"host/([^/"]+)/')


def arrows(host):
    found = collections.defaultdict(set)
    for folder, _, files in os.walk(host):
        if '/testdata' in folder:
            continue
        for name in files:
            if not name.endswith(('.cc', '.h', '.c')) or '_test' in name:
                continue
            path = os.path.join(folder, name)
            source = os.path.relpath(path, host).split(os.sep)[0]
            with open(path, errors='replace') as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if match and match.group(1) != source:
                        found[(source, match.group(1))].add(os.path.relpath(path, host))
    return found


def reaches(graph, start, goal):
    seen, todo = set(), [start]
    while todo:
        node = todo.pop()
        if node == goal:
            return True
        if node not in seen:
            seen.add(node)
            todo.extend(graph[node])
    return False


def main():
    found = arrows(os.path.join(sys.argv[1], 'host'))
    graph = collections.defaultdict(set)
    for source, target in found:
        graph[source].add(target)
    cycle = sorted((a, b) for a, b in found if reaches(graph, b, a))
    if not found:
        print('no include between host folders found: wrong source folder?')
        return 1
    if cycle:
        for a, b in cycle:
            print(f'{a} -> {b} closes a cycle ({", ".join(sorted(found[(a, b)]))})')
        return 1
    print(f'{len(found)} arrows between host folders, no cycle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
