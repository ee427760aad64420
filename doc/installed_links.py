#!/usr/bin/env python3
"""installed_links.py: the links between the pages as a package installs
them, where the pages do not keep the places they have in the source tree
(some go to another package, some are not installed).

  installed_links.py fix ROOT...    rewrite the links of the installed pages
  installed_links.py check ROOT...  list every link that leads nowhere

Each ROOT is a package's tree (debian/brindle, or / once installed); the
pages are the Markdown files under ROOT/usr/share/doc, plain or gzipped.
A relative link resolves to a file of any ROOT, or to that file gzipped, as
Debian compresses the larger documents after they are installed.

fix points a link whose target was installed elsewhere (a page of the same
name in another package's folder) to that place, a link to LICENSE to the
package's copyright file, and turns a link to a page that no package
installs into its text, the page being the source tree's only.
"""

import gzip
import os
import re
import sys

# [text](target) and ![alt](target); the target ends at a space or ")".
LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)")


def pages(roots):
    for root in roots:
        for folder, _, names in os.walk(os.path.join(root, "usr/share/doc")):
            for name in sorted(names):
                if name.endswith((".md", ".md.gz")):
                    yield root, os.path.join(folder, name)


def read(path):
    if path.endswith(".gz"):
        with gzip.open(path, "rt", encoding="utf-8") as page:
            return page.read()
    with open(path, encoding="utf-8") as page:
        return page.read()


def local(target):
    """The file part of a relative link, or None for a URL or an anchor."""
    if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith(("#", "/")):
        return None
    return target.split("#", 1)[0] or None


def resolves(page, target):
    path = os.path.normpath(os.path.join(os.path.dirname(page), target))
    return os.path.exists(path) or os.path.exists(path + ".gz")


def check(roots):
    broken = []
    for _, page in pages(roots):
        for match in LINK.finditer(read(page)):
            target = local(match.group(3))
            if target is not None and not resolves(page, target):
                broken.append("%s: %s" % (page, match.group(3)))
    for line in broken:
        print(line)
    return 1 if broken else 0


def fix(roots):
    installed = {}
    for root in roots:
        for folder, _, names in os.walk(os.path.join(root, "usr/share/doc")):
            for name in names:
                installed.setdefault(re.sub(r"\.gz$", "", name), []).append(
                    os.path.join(folder, name))
    for root, page in pages(roots):
        if page.endswith(".gz"):
            sys.exit("installed_links.py: %s is compressed already: fix before dh_compress"
                     % page)
        here = os.path.dirname(page)

        def moved(match):
            bang, text, link = match.groups()
            target = local(link)
            if target is None or resolves(page, target):
                return match.group(0)
            anchor = link[len(target):]
            name = os.path.basename(target)
            if name == "LICENSE":
                # The licence is the package's copyright file.
                package_docs = os.path.join(root, "usr/share/doc",
                                            os.path.relpath(page, os.path.join(
                                                root, "usr/share/doc")).split(os.sep)[0])
                return "%s[%s](%s)" % (bang, text, os.path.relpath(
                    os.path.join(package_docs, "copyright"), here))
            elsewhere = installed.get(name, [])
            if len(elsewhere) == 1:
                # As installed together: the same folder layout under /.
                place = os.path.join("/", os.path.relpath(elsewhere[0], next(
                    r for r in roots if elsewhere[0].startswith(r.rstrip("/") + "/"))))
                start = os.path.join("/", os.path.relpath(here, root))
                return "%s[%s](%s%s)" % (bang, text, os.path.relpath(place, start), anchor)
            return text

        text = read(page)
        rewritten = LINK.sub(moved, text)
        if rewritten != text:
            with open(page, "w", encoding="utf-8") as out:
                out.write(rewritten)
    return 0


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("fix", "check"):
        sys.exit("usage: installed_links.py fix|check ROOT...")
    roots = sys.argv[2:]
    return fix(roots) if sys.argv[1] == "fix" else check(roots)


if __name__ == "__main__":
    sys.exit(main())
