#!/usr/bin/env python3
# flatten_json.py: reads one JSON document strictly (UTF-8, no NaN or
# Infinity, no duplicate keys, nothing after it) and prints one line per
# value, so a test can look for the members and values it expects:
#   PATH {key,key,...}   an object and its keys in order
#   PATH [N]             an array of N elements
#   PATH = VALUE         a scalar, as Python's json writes it (floats in
#                        their shortest round-trip form, ints without ".0")
import json
import sys


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def ordered(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in " + ",".join(keys))
    return pairs


def walk(path, value, out):
    if isinstance(value, Obj):
        out.append("%s {%s}" % (path, ",".join(k for k, _ in value.pairs)))
        for k, v in value.pairs:
            walk(path + "." + k if path else k, v, out)
    elif isinstance(value, list):
        out.append("%s [%d]" % (path, len(value)))
        for i, v in enumerate(value):
            walk("%s[%d]" % (path, i), v, out)
    else:
        out.append("%s = %s" % (path, json.dumps(value)))


class Obj:
    def __init__(self, pairs):
        self.pairs = ordered(pairs)


def main():
    data = open(sys.argv[1], "rb").read().decode("utf-8")
    value = json.loads(data, object_pairs_hook=Obj, parse_constant=reject_constant)
    out = []
    walk("", value, out)
    sys.stdout.write("\n".join(out) + "\n")


main()
