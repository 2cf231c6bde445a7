#!/usr/bin/python3
"""Checks the staged manual (build/Keytune/Help): every local link and picture
resolves to a staged file (and every #fragment to an id on its page), and no
page or stylesheet refers to anything outside the folder: no web addresses,
no absolute paths, nothing above Help/. The manual must work offline.

With --texts, every name the manual marks as a text of the program
(<span class="ui">) must be one of the file's texts, or the start of one, so a
renamed button or message shows up here until the manual follows it.

    check_help_links.py HELP_FOLDER
    check_help_links.py --texts HELP_FOLDER LANGUAGE_FILE
    check_help_links.py --self-test
"""
import re
import sys
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import unquote, urlsplit

# Attributes that make the browser fetch or open something.
URL_ATTRIBUTES = {"href", "src", "srcset", "poster", "data", "action", "formaction",
                  "background", "cite"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.references = []   # (line, tag, attribute, value)
        self.ids = set()
        self.styles = []       # inline <style> texts and style attributes

    def handle_starttag(self, tag, attrs):
        line = self.getpos()[0]
        in_style = False
        for name, value in attrs:
            if value is None:
                continue
            if name in ("id", "name"):
                self.ids.add(value)
            if name == "style":
                self.styles.append((line, value))
            if name in URL_ATTRIBUTES:
                values = [v.strip().split()[0] for v in value.split(",") if v.strip()] \
                    if name == "srcset" else [value.strip()]
                for v in values:
                    self.references.append((line, tag, name, v))
        if tag == "script":
            self.references.append((line, tag, "script", "<script>"))
        self._in_style = tag == "style"

    def handle_data(self, data):
        if getattr(self, "_in_style", False):
            self.styles.append((self.getpos()[0], data))

    def handle_endtag(self, tag):
        self._in_style = False


# Names the program shows that are not language texts: the program's name, the
# literal RGB label and G-key layer mark, message-box buttons, and names made
# from data (a template colour layout, the first new macro).
NOT_LANGUAGE_TEXTS = {"Keytune", "RGB", "AB", "No", "Yes", "Gaming", "Macro 1"}


class UiNames(HTMLParser):
    """The texts inside <span class="ui"> elements, with their lines."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.names = []
        self._depth = 0
        self._text = ""

    def handle_starttag(self, tag, attrs):
        if self._depth:
            self._depth += 1
        elif tag == "span" and "ui" in (dict(attrs).get("class") or "").split():
            self._depth, self._text, self._line = 1, "", self.getpos()[0]

    def handle_endtag(self, tag):
        if self._depth:
            self._depth -= 1
            if not self._depth:
                self.names.append((self._line, " ".join(self._text.split())))

    def handle_data(self, data):
        if self._depth:
            self._text += data


def language_texts(path):
    """Every value of a language file, without the quotes that keep outer spaces."""
    texts = set()
    for raw in Path(path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if not line or line.startswith((";", "[")) or "=" not in line:
            continue
        value = line.split("=", 1)[1].strip()
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = value[1:-1]
        if value.strip():
            texts.add(value.strip())
    return texts


def check_ui_names(folder, language_file):
    texts = language_texts(language_file)
    problems = []
    for page in sorted(Path(folder).rglob("*.html")):
        parser = UiNames()
        parser.feed(page.read_text(encoding="utf-8"))
        for line, name in parser.names:
            if name in NOT_LANGUAGE_TEXTS or any(text.startswith(name) for text in texts):
                continue
            problems.append("%s:%d: %r is no text of %s (renamed? update the manual)" % (
                page.name, line, name, Path(language_file).name))
    return problems


CSS_URL = re.compile(r"""url\(\s*['"]?([^'")]+)['"]?\s*\)|@import\s+['"]([^'"]+)['"]""")


def css_references(text):
    return [(m.group(1) or m.group(2)).strip() for m in CSS_URL.finditer(text)]


def check(folder):
    folder = folder.resolve()
    problems = []
    pages = sorted(folder.rglob("*.html"))
    if not (folder / "index.html").is_file():
        problems.append("index.html is missing from %s" % folder)
    parsed = {}
    for page in pages:
        parser = Page()
        parser.feed(page.read_text(encoding="utf-8"))
        parsed[page] = parser

    def resolve(source, value, where):
        """Checks one reference made by file `source`; returns the target file or None."""
        if value == "<script>":
            problems.append("%s: scripts are not needed and not allowed" % where)
            return None
        parts = urlsplit(value)
        if parts.scheme or parts.netloc or value.startswith("//"):
            problems.append("%s: external reference %s" % (where, value))
            return None
        if parts.path.startswith("/"):
            problems.append("%s: absolute path %s" % (where, value))
            return None
        target = source if not parts.path else (source.parent / unquote(parts.path)).resolve()
        if folder not in target.parents and target != folder:
            problems.append("%s: %s points outside the manual's folder" % (where, value))
            return None
        if not target.is_file():
            problems.append("%s: %s is not staged" % (where, value))
            return None
        if parts.fragment and target.suffix == ".html":
            if parts.fragment not in parsed[target].ids:
                problems.append("%s: no id %r in %s" % (where, parts.fragment, target.name))
        return target

    stylesheets = set()
    for page, parser in parsed.items():
        for line, tag, attribute, value in parser.references:
            where = "%s:%d <%s %s>" % (page.relative_to(folder), line, tag, attribute)
            target = resolve(page, value, where)
            if target is not None and target.suffix == ".css":
                stylesheets.add(target)
        for line, text in parser.styles:
            for value in css_references(text):
                resolve(page, value, "%s:%d style" % (page.relative_to(folder), line))
    for sheet in sorted(stylesheets | set(folder.rglob("*.css"))):
        for value in css_references(sheet.read_text(encoding="utf-8")):
            resolve(sheet, value, str(sheet.relative_to(folder)))
    return problems


def self_test():
    """The checker on a small manual with one fault of each kind: each must be reported."""
    import tempfile
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch) / "Help"
        (folder / "images").mkdir(parents=True)
        (folder / "images" / "ok.png").write_bytes(b"png")
        (folder / "help.css").write_text(
            "body { background: url(images/ok.png); }\n"
            "@import 'https://fonts.example/x.css';\n")
        (folder / "index.html").write_text(
            '<link rel="stylesheet" href="help.css"><h2 id="here">x</h2>\n'
            '<a href="#here">fine</a> <img src="images/ok.png" alt="">\n'
            '<img src="images/missing.png" alt="">\n'
            '<a href="#nowhere">bad fragment</a>\n'
            '<a href="https://example.com/">web</a>\n'
            '<img src="/usr/share/x.png" alt="">\n'
            '<a href="../Skins/Main.ini">outside</a>\n'
            '<script>alert(1)</script>\n'
            '<div style="background: url(images/gone.png)"></div>\n'
            '<span class="ui">Apply</span> <span class="ui">Old name</span>\n')
        (Path(scratch) / "Lang.ini").write_text('[TEXT]\nA=Apply\nB=" - New profile"\n')
        problems = "\n".join(check(folder) +
                              check_ui_names(folder, Path(scratch) / "Lang.ini"))
    expected = ["missing.png is not staged", "no id 'nowhere'", "external reference https://example",
                "absolute path /usr/share", "points outside", "scripts are not",
                "gone.png is not staged", "external reference https://fonts",
                "'Old name' is no text"]
    missed = [e for e in expected if e not in problems]
    unexpected = [line for line in problems.splitlines()
                  if "ok.png" in line or "#here" in line or "'Apply'" in line]
    for e in missed:
        print("the checker missed: " + e)
    for line in unexpected:
        print("the checker wrongly reported: " + line)
    print("help link checker: %d of %d faults reported, %d false reports" % (
        len(expected) - len(missed), len(expected), len(unexpected)))
    sys.exit(1 if missed or unexpected else 0)


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
    if len(sys.argv) == 4 and sys.argv[1] == "--texts":
        problems, what = check_ui_names(Path(sys.argv[2]), Path(sys.argv[3])), "help texts"
    elif len(sys.argv) == 2:
        problems, what = check(Path(sys.argv[1])), "help links"
    else:
        sys.exit("usage: check_help_links.py HELP_FOLDER | --texts HELP_FOLDER LANGUAGE_FILE"
                 " | --self-test")
    for problem in problems:
        print(problem)
    print("%s: %d problem(s)" % (what, len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
