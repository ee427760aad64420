#!/usr/bin/env python3
"""man_page.py: writes brindle(1) from the program's --help, the example
configuration and the template brindle.1.in, so that the manual says what
the program and its example say.

  man_page.py --program build/bin/brindle --template doc/brindle.1.in
              --config doc/examples/brindle.ini --changelog debian/changelog
              --output build/doc/brindle.1
              [-D NAME=VALUE ...]

--help gives the synopsis, the commands, the options and the exit statuses;
each [group] of the example configuration and each key with the comment above
it give the configuration section. The template's @NAME@ marks are replaced
by those sections and by the -D values. Writes OUTPUT and OUTPUT.gz.
"""

import argparse
import datetime
import email.utils
import gzip
import os
import re
import subprocess
import sys


def roff(text):
    """Text escaped for a roff line: backslashes, hyphens, and a leading
    period or apostrophe that would start a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-").replace("\u2026", "...")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def blocks(help_text):
    """The --help text as (heading, lines) blocks split at blank lines; the
    heading is the first line's text when it ends with a colon, else ''."""
    result = []
    for chunk in re.split(r"\n\s*\n", help_text.strip("\n")):
        lines = chunk.split("\n")
        if lines[0].endswith(":") and not lines[0].startswith(" "):
            result.append((lines[0][:-1], lines[1:]))
        else:
            result.append(("", lines))
    return result


def entries(lines):
    """Indented two-column lines as (term, description) pairs. The
    description column is where most lines have theirs after a gap of two
    spaces (a term may fill it up to one space, or run past it up to a gap
    of two); a line blank up to that column continues the one above."""
    starts = [m.end(1) for m in (re.match(r"^(  \S.*?\s{2,})\S", l) for l in lines) if m]
    if not starts:
        return [(line.strip(), "") for line in lines]
    column = max(set(starts), key=starts.count)
    result = []
    for line in lines:
        split = column
        # A term longer than the column ends at the gap after it.
        if line[:column].strip() and not line[column - 1].isspace():
            gap = re.search(r"\s{2,}", line[column:])
            split = column + gap.start() if gap else len(line)
        term, text = line[:split].strip(), line[split:].strip()
        if not term and result:
            result[-1] = (result[-1][0], result[-1][1] + " " + text)
        else:
            result.append((term, text))
    return result


def words(argument_text):
    """Arguments of a command for roff: metavariables (upper case) in
    italics, command words in bold, brackets and dots as they are."""
    out = []
    for word in argument_text.split():
        match = re.match(r"^(\[?)([A-Za-z_]+)((?:\.\.\.)?\]?(?:\.\.\.)?)$", word)
        if match is None:
            out.append(roff(word))
            continue
        font = "I" if match.group(2).isupper() else "B"
        out.append("%s\\f%s%s\\fR%s" % (match.group(1), font, roff(match.group(2)),
                                        match.group(3)))
    return " ".join(out)


def option_tag(spec):
    """'-c, --config=FILE' as '\\fB\\-c\\fR, \\fB\\-\\-config\\fR=\\fIFILE\\fR'."""
    parts = []
    for flag in spec.split(", "):
        name, _, value = flag.partition("=")
        part = "\\fB%s\\fR" % roff(name)
        if value:
            part += "=\\fI%s\\fR" % roff(value)
        parts.append(part)
    return ", ".join(parts)


def exit_statuses(lines):
    """'Exit status: 0 done; 1 ...; check --strict: 3 ...' as one tagged
    paragraph per status, the condition in front kept with its text."""
    text = " ".join(line.strip() for line in lines)
    text = re.sub(r"^Exit status:\s*", "", text).rstrip(".")
    out = []
    for item in text.split("; "):
        match = re.match(r"^(?:(.+?): )?(\d+) (.+)$", item)
        if match is None:
            return ".PP\n" + roff(text) + "."
        when, status, what = match.groups()
        out.append(".TP\n.B %s\n%s%s." % (status, roff(what[0].upper() + what[1:]),
                                          " (%s)" % roff(when) if when else ""))
    return "\n".join(out)


def from_help(help_text):
    sections = {"DESCRIPTION": [], "SYNOPSIS": [], "COMMANDS": [], "OPTIONS": [],
                "EXIT_STATUS": []}
    for heading, lines in blocks(help_text):
        if heading == "Usage":
            continue
        if heading == "Commands":
            for term, text in entries(lines):
                synopsis = "\\fBbrindle\\fR [\\fIOPTION\\fR...] " + words(term)
                sections["SYNOPSIS"].append(synopsis)
                sections["COMMANDS"].append(".TP\n%s\n%s." % (words(term),
                                                              roff(text[0].upper() + text[1:])))
        elif heading == "Options":
            for term, text in entries(lines):
                sections["OPTIONS"].append(".TP\n%s\n%s." % (option_tag(term), roff(text)))
        elif lines and lines[0].startswith("Exit status:"):
            sections["EXIT_STATUS"].append(exit_statuses(lines))
        else:
            sections["DESCRIPTION"].append(".PP\n" + roff(" ".join(l.strip() for l in lines)))
    for name in ("COMMANDS", "OPTIONS", "EXIT_STATUS"):
        if not sections[name]:
            sys.exit("man_page.py: no %s in the --help text" % name.lower())
    result = {name: "\n".join(parts) for name, parts in sections.items()}
    result["SYNOPSIS"] = "\n.br\n".join(sections["SYNOPSIS"])
    return result


def from_config(config_text):
    """Each [group] with the comment above it, then each key = example
    value with the comment above it; keys in a run without comments of
    their own share the comment of the first."""
    out = []  # [roff heading, comment] or [[tags], comment]
    comment = []
    for line in config_text.split("\n"):
        line = line.strip()
        if line.startswith("#"):
            comment.append(line.lstrip("#").strip())
        elif line.startswith("["):
            out.append([".SS " + roff(line), " ".join(comment)])
            comment = []
        elif "=" in line:
            key, _, value = (part.strip() for part in line.partition("="))
            tag = ("\\fB%s\\fR = %s" % (roff(key), roff(value))).rstrip()
            if comment:
                out.append([[tag], " ".join(comment)])
            elif out and isinstance(out[-1][0], list):
                out[-1][0].append(tag)
            else:
                sys.exit("man_page.py: key %s has no comment above it" % key)
            comment = []
        else:
            comment = []
    lines = []
    for head, text in out:
        if isinstance(head, list):
            lines += [".TP", head[0]] + [part for tag in head[1:] for part in (".TQ", tag)]
        else:
            lines.append(head)
        lines.append(roff(text))
    return "\n".join(lines)


def page_date(changelog):
    """The page's date: SOURCE_DATE_EPOCH's day when it is set, as Debian's
    builds set it, else the day of the changelog's newest entry; so the
    same source gives the same page."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        when = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    else:
        with open(changelog, encoding="utf-8") as text:
            trailer = next((line for line in text if line.startswith(" -- ")), None)
        if trailer is None or "  " not in trailer[4:]:
            sys.exit("man_page.py: %s has no entry with a date" % changelog)
        when = email.utils.parsedate_to_datetime(trailer[4:].split("  ", 1)[1].strip())
        when = when.astimezone(datetime.timezone.utc)
    return when.strftime("%Y-%m-%d")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--changelog", required=True)
    parser.add_argument("-D", dest="defines", action="append", default=[])
    args = parser.parse_args()

    environment = dict(os.environ, LC_ALL="C", LANG="C")
    help_text = subprocess.run([args.program, "--help"], check=True, stdout=subprocess.PIPE,
                               env=environment).stdout.decode("utf-8")
    values = from_help(help_text)
    with open(args.config, encoding="utf-8") as config:
        values["CONFIGURATION"] = from_config(config.read())
    values["DATE"] = page_date(args.changelog)
    for define in args.defines:
        name, _, value = define.partition("=")
        # A path may break after any slash, so a long prefix still fits.
        values[name] = roff(value).replace("/", "/\\:") if value.startswith("/") else roff(value)

    with open(args.template, encoding="utf-8") as template:
        page = template.read()

    def fill(match):
        if match.group(1) not in values:
            sys.exit("man_page.py: the template asks for @%s@, which nothing gives"
                     % match.group(1))
        return values[match.group(1)]

    page = re.sub(r"@([A-Z_]+)@", fill, page)
    data = page.encode("utf-8")
    with open(args.output, "wb") as out:
        out.write(data)
    # As Debian installs manual pages: gzip -9, no name or time inside.
    with open(args.output + ".gz", "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                           mtime=0) as out:
            out.write(data)


if __name__ == "__main__":
    main()
