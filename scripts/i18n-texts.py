#!/usr/bin/env python3
"""Lists the English interface texts of the code and checks the translation tables against them.

A text is found where the code hands it to the translation operation: a string literal given to
Luro::tr or I18n::t, and a literal that reaches them through a parameter, a field or a return value
on the way (a label given to a kit widget that translates it when drawn, a table of labels
returned by a function, ...). The flow is followed by name, file by file, so the list is a close
approximation: EXTRA_TEXTS names the texts the code forms in ways the scan cannot follow.

  scripts/i18n-texts.py list                  every text with the file and line of each use
  scripts/i18n-texts.py report [--lang de]    per table: the texts missing and the keys no code uses
  scripts/i18n-texts.py missing --lang de     the missing texts of one table as a JSON object to fill
  scripts/i18n-texts.py check                 like report; exits 1 when a table misses a text
  scripts/i18n-texts.py json                  texts, uses and the per-table report, for the tests

--source DIR scans another tree (a worktree, say) while the tables stay those of --tables DIR
(default: this repository's assets/i18n). Only the standard library is needed.
"""
import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
LANGUAGES = ("es", "de", "fr", "it", "pt", "nl", "pl", "tr", "ar")

# The translation operations: a call of one of these hands its first argument to the table.
SEEDS = {"Luro::tr", "I18n::t"}
# Calls that only turn a literal into a text: a literal inside one still is the text.
WRAPPERS = {"QStringLiteral", "QString::fromUtf8", "QString::fromLatin1", "QLatin1String", "QLatin1StringView",
            "QString", "QStringView", "std::move", "u8", "QStringList"}
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "static_assert",
            "co_return", "co_await", "co_yield", "throw", "new", "delete", "Q_EMIT", "emit", "noexcept",
            "defined", "requires", "operator"}
QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile", "&", "&&"}
# Texts that are formed at run time from parts the scan cannot follow (file, text).
EXTRA_TEXTS = [
    ("app/models/media.cpp", m) for m in ("Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
] + [
    # Tile subtitles and row titles handed through a list to the widget that translates them.
    ("app/ui/screens/home/pathway_dashboard.cpp", m)
    for m in ("Add a source to watch", "Watch live channels", "Browse films", "Browse series")
] + [
    ("app/ui/screens/home/home_rows.cpp", "Top picks on now"),
    ("app/ui/screens/home/home_rows.cpp", "Top picks tonight"),
    ("app/ui/screens/home/basic_dashboard.cpp", "Sports on now"),
] + [
    ("app/ui/screens/sign_in/source_choice_view.cpp", m)
    for m in ("My TV service", "My media server at home", "See examples", "Not now")
]
# Texts left in English on purpose, each with its reason: (pattern of the whole text, or of the file
# of a text found through the flow, reason).
KEEP_ENGLISH = [
    ("text", r"Zodovad .*", "the look names stay English in every language"),
    ("text", r"English|Español|Deutsch|Français|Italiano|Português|Nederlands|Polski|Türkçe|العربية",
     "each language is named in its own words"),
    ("text", r"Username or password was rejected by the provider", "the Xtream refusal is shown in English"),
    ("text", r"Luro( Player)?|Netflix|YouTube|YouTube Kids|Jellyfin|Emby|Tmdb|TMDB|Stalker|Xtream|M3U",
     "names of products"),
    ("file", r"app/services/sources/demo_provider\.cpp", "the demo catalogue's channel and programme names"),
    ("file", r"app/services/sources/media_server_(reply|provider)\.cpp", "the media server's field names"),
    ("file", r"app/services/signin/local_setup_server\.cpp", "HTTP header names"),
    ("text", r"Authorization|ImageDescription: .*", "HTTP header names and values"),
    ("file", r"app/services/kids/kids_built_in_list\.cpp", "the names of the built-in kids shows and channels"),
    ("text", r"Rtu-846", "the example password of the phone set-up guide"),
]
MAX_DEPTH = 3  # steps of parameter, field and return flow followed from a translation call
PLACEHOLDER = re.compile(r"\{(?:0|[1-9][0-9]*)\}|%[1-9][0-9]?")  # the tables' and Qt's .arg() ones
LETTER = re.compile(r"[^\W\d_]")


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind  # "id", "str", "num", "chr", "op"
        self.text = text
        self.line = line

    def __repr__(self):
        return f"{self.kind}:{self.text!r}@{self.line}"


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v"}


def decode(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e in ("u", "U"):
            width = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e.isdigit() and e not in "89" and body[i + 1:i + 2] != "0" or (e == "0" and body[i + 2:i + 3].isdigit()):
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    return "".join(out)


IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*")
OPS = ["::", "->", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "+=", "-=", "++", "--"]


def tokenize(src):
    tokens = []
    i = 0
    line = 1
    n = len(src)
    at_line_start = True
    while i < n:
        c = src[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c.isspace():
            i += 1
            continue
        if c == "#" and at_line_start:  # a preprocessor line, with its continuations
            while i < n and src[i] != "\n":
                if src[i] == "\\" and i + 1 < n and src[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += src.count("\n", i, j)
            i = j
            continue
        m = re.match(r'(u8|u|U|L)?R"([^(\s]*)\(', src[i:i + 40])
        if m:
            end = src.find(")" + m.group(2) + '"', i + m.end())
            body = src[i + m.end():end]
            tokens.append(Token("str", body, line))
            line += body.count("\n")
            i = end + len(m.group(2)) + 2
            i = skip_suffix(src, i)
            continue
        m = re.match(r'(u8|u|U|L)?"', src[i:i + 3])
        if m:
            j = i + m.end()
            while j < n and src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            tokens.append(Token("str", decode(src[i + m.end():j]), line))
            i = skip_suffix(src, j + 1)
            continue
        m = re.match(r"(u8|u|U|L)?'", src[i:i + 3])
        if m:
            j = i + m.end()
            while j < n and src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            tokens.append(Token("chr", src[i:j + 1], line))
            i = j + 1
            continue
        if c.isdigit() or (c == "." and i + 1 < n and src[i + 1].isdigit()):
            m = NUMBER.match(src, i)
            tokens.append(Token("num", m.group(0), line))
            i = m.end()
            continue
        m = IDENT.match(src, i)
        if m:
            name = m.group(0)
            i = m.end()
            # A qualified name is one token: Luro::tr, QString::fromUtf8.
            while True:
                q = re.match(r"\s*::\s*(~?[A-Za-z_][A-Za-z0-9_]*)", src[i:i + 200])
                if not q:
                    break
                name += "::" + q.group(1)
                i += q.end()
            tokens.append(Token("id", name, line))
            continue
        op = next((o for o in OPS if src.startswith(o, i)), c)
        tokens.append(Token("op", op, line))
        i += len(op)
    # Adjacent literals are one literal.
    merged = []
    for t in tokens:
        if t.kind == "str" and merged and merged[-1].kind == "str":
            merged[-1] = Token("str", merged[-1].text + t.text, merged[-1].line)
        else:
            merged.append(t)
    return merged


def skip_suffix(src, i):
    m = IDENT.match(src, i)
    return m.end() if m else i


OPEN = {"(": ")", "[": "]", "{": "}"}


def match(tokens, i):
    """The index of the bracket closing the one at i."""
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text if tokens[j].kind == "op" else None
        if t in OPEN:
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def split_args(tokens, open_i, close_i):
    """The argument ranges [a, b) of the call whose brackets are at open_i and close_i."""
    out = []
    depth = 0
    start = open_i + 1
    for j in range(open_i + 1, close_i):
        t = tokens[j]
        if t.kind != "op":
            continue
        if t.text in OPEN:
            depth += 1
        elif t.text in (")", "]", "}"):
            depth -= 1
        elif t.text == "," and depth == 0:
            out.append((start, j))
            start = j + 1
    if start < close_i or out:
        out.append((start, close_i))
    return out


def last_name(name):
    return name.split("::")[-1]


class Function:
    __slots__ = ("name", "qualified", "params", "body", "file", "local", "start")

    def __init__(self, name, qualified, params, body, file, local, start):
        self.start = start        # token index of the parameters' bracket
        self.name = name          # last component: "row", "PendingPage"
        self.qualified = qualified
        self.params = params      # parameter names in order ("" where unnamed)
        self.body = body          # (first, last) token index of the braces
        self.file = file
        self.local = local        # a free function of a .cpp: called from that file only


class SourceFile:
    def __init__(self, rel, tokens):
        self.rel = rel
        self.tokens = tokens
        self.functions = []
        self.enclosing = {}  # token index of an opening body brace -> Function
        self.find_functions()

    def param_names(self, open_i, close_i):
        names = []
        for a, b in split_args(self.tokens, open_i, close_i):
            part = self.tokens[a:b]
            for k, t in enumerate(part):  # the default value is not part of the name
                if t.kind == "op" and t.text == "=":
                    part = part[:k]
                    break
            ids = [t.text for t in part if t.kind == "id" and t.text not in QUALIFIERS]
            names.append(ids[-1] if len(ids) >= 2 else "")
        return names

    def find_functions(self):
        toks = self.tokens
        i = 0
        n = len(toks)
        while i < n:
            t = toks[i]
            if (t.kind == "id" and i + 1 < n and toks[i + 1].text == "(" and last_name(t.text) not in KEYWORDS
                    and not (i > 0 and toks[i - 1].text in (".", "->"))):
                close = match(toks, i + 1)
                j = close + 1
                while j < n and (toks[j].text in QUALIFIERS or toks[j].kind == "id" and toks[j].text in QUALIFIERS):
                    j += 1
                if j < n and toks[j].text == "->":  # a trailing return type
                    while j < n and toks[j].text not in ("{", ";", "="):
                        j += 1
                if j < n and toks[j].text == ":" and toks[j].kind == "op":  # a constructor's initialisers
                    k = j + 1
                    while k < n and toks[k].kind == "id" and k + 1 < n and toks[k + 1].text in ("(", "{"):
                        k = match(toks, k + 1) + 1
                        if k < n and toks[k].text == ",":
                            k += 1
                    if k < n and toks[k].text == "{":
                        j = k
                if j < n and toks[j].text == "{" and toks[i - 1].text not in ("=", "(", ",", "return") if i else True:
                    end = match(toks, j)
                    local = "::" not in t.text and self.rel.endswith(".cpp")
                    f = Function(last_name(t.text), t.text, self.param_names(i + 1, close), (j, end), self.rel,
                                 local, i + 1)
                    self.functions.append(f)
                    i = j + 1
                    continue
            i += 1
        # The innermost named function around each token.
        self.functions.sort(key=lambda f: f.body[0])

    def function_at(self, index):
        best = None
        for f in self.functions:
            if f.start < index < f.body[1]:
                if best is None or f.start > best.start:
                    best = f
        return best


def struct_fields(tokens):
    """(struct name, its data members in order) of every struct or class defined in the tokens."""
    out = []
    for i, t in enumerate(tokens):
        if not (t.kind == "id" and t.text in ("struct", "class") and i + 2 < len(tokens) and tokens[i + 1].kind == "id"):
            continue
        j = i + 2
        while j < len(tokens) and tokens[j].text not in ("{", ";", "(", ")", ","):
            j += 1
        if j >= len(tokens) or tokens[j].text != "{":
            continue
        end = match(tokens, j)
        names = []
        k = j + 1
        start = k
        depth = 0
        while k < end:
            x = tokens[k].text if tokens[k].kind == "op" else None
            if x in OPEN:
                depth += 1
            elif x in (")", "]", "}"):
                depth -= 1
                if depth == 0 and x == "}" and k + 1 < end and tokens[k + 1].text != ";" and "(" in [
                        q.text for q in tokens[start:k]]:
                    start = k + 1  # the end of an inline function body
            elif x == ";" and depth == 0:
                member = tokens[start:k]
                texts = [q.text for q in member]
                if member and "(" not in texts[:texts.index("=")] if "=" in texts else "(" not in texts:
                    if texts[0] not in ("using", "static", "friend", "typedef", "enum", "struct", "class"):
                        cut = next((m for m, q in enumerate(member) if q.text in ("=", "{")), len(member))
                        ids = [q.text for q in member[:cut] if q.kind == "id"]
                        if len(ids) >= 2:
                            names.append(ids[-1])
                start = k + 1
            elif x == ":" and depth == 0 and k > start and tokens[k - 1].text in ("public", "private", "protected"):
                start = k + 1
            k += 1
        out.append((last_name(tokens[i + 1].text), names))
    return out


class Scanner:
    def __init__(self, source_root):
        self.root = source_root
        self.files = []
        for folder in ("app",):
            for dirpath, _dirs, names in os.walk(os.path.join(source_root, folder)):
                for name in sorted(names):
                    if name.endswith((".cpp", ".h")):
                        path = os.path.join(dirpath, name)
                        rel = os.path.relpath(path, source_root)
                        with open(path, encoding="utf-8") as f:
                            self.files.append(SourceFile(rel, tokenize(f.read())))
        self.files.sort(key=lambda f: f.rel)
        self.by_name = {}
        for sf in self.files:
            for fn in sf.functions:
                self.by_name.setdefault(fn.name, []).append(fn)
        self.occurrences = {}  # last name of an identifier -> [(file, token index)]
        for sf in self.files:
            for i, t in enumerate(sf.tokens):
                if t.kind == "id":
                    self.occurrences.setdefault(last_name(t.text), []).append((sf, i))
        self.fields = {}   # field name -> [(struct name, position among its fields)]
        for sf in self.files:
            for struct, names in struct_fields(sf.tokens):
                for k, name in enumerate(names):
                    self.fields.setdefault(name, []).append((struct, k))
        self.texts = {}    # text -> set of "file:line"
        self.depths = {}   # text -> the fewest flow steps it was found at
        self.loose = []    # literals joined to other text before the translation: "file:line text"
        self.done = set()  # worklist items already followed
        self.queue = []    # (depth, item) still to follow
        self.depth = 0     # how many steps the literal in hand is away from the translation

    # --- what an expression hands on -------------------------------------------------------------

    def expression(self, sf, a, b):
        """Follows the expression tokens[a:b]: its literals are texts; a parameter, a field or a
        call in it are followed further."""
        toks = sf.tokens
        if a < b and toks[a].text == "{" and match(toks, a) == b - 1:
            for ea, eb in split_args(toks, a, b - 1):
                self.expression(sf, ea, eb)
            return
        stack = []
        j = a
        while j < b:
            t = toks[j]
            if t.kind == "op" and t.text in OPEN:
                prev = toks[j - 1] if j > a else None
                if t.text == "(" and prev is not None and prev.kind == "id":
                    stack.append("wrap" if prev.text in WRAPPERS else "call")
                elif t.text == "(":
                    stack.append("group")
                else:
                    stack.append("other")
            elif t.kind == "op" and t.text in (")", "]", "}"):
                if stack:
                    stack.pop()
            elif t.kind == "str" and all(s in ("wrap", "group") for s in stack):
                before = toks[j - 1].text if j > a else ""
                k = j + 1
                while k < b and toks[k].text == ")":
                    k += 1
                after = toks[k].text if k < b else ""
                if before in ("==", "!=") or after in ("==", "!="):
                    pass
                elif before == "+" or after == "+":
                    if self.depth == 0:
                        self.loose.append(f"{sf.rel}:{t.line} {t.text!r}")
                else:
                    self.add(t.text, sf.rel, t.line)
            j += 1
        self.follow_names(sf, a, b)

    def follow_names(self, sf, a, b):
        toks = sf.tokens
        ids = [(k, toks[k]) for k in range(a, b) if toks[k].kind == "id"]
        if not ids:
            return
        # The value comes from a call: the literals that function returns.
        k, t = ids[-1] if len(ids) == 1 else (None, None)
        for k, t in ids:
            nxt = toks[k + 1].text if k + 1 < b else ""
            prev = toks[k - 1].text if k > a else ""
            name = last_name(t.text)
            if name in WRAPPERS or t.text in WRAPPERS or name in KEYWORDS:
                continue
            if nxt == "(":
                close = match(toks, k + 1)
                if close >= b:
                    continue
                inner = toks[k + 2:close]
                if name in ("value", "at", "get") and prev in (".", "->"):
                    owner = toks[k - 2] if k - 2 >= a else None
                    if owner is not None and owner.kind == "id":
                        self.follow(("var", sf.rel, last_name(owner.text)))
                    continue
                if name in ("isEmpty", "size", "left", "mid", "right", "section", "trimmed", "toString", "arg",
                            "count", "length", "toInt", "contains"):
                    continue
                self.follow(("ret", name))
            elif prev in (".", "->") or name.startswith("m_"):
                if nxt not in (".", "->", "(", "["):
                    self.follow(("field", name))
            elif prev not in (".", "->", "::") and nxt not in (".", "->", "(", "::", "<"):
                fn = sf.function_at(k)
                if fn is not None and name in fn.params:
                    self.follow(("param", fn, name))
                else:
                    self.follow(("var", sf.rel, name))

    def add(self, text, rel, line):
        if self.depth > 0 and (not looks_like_text(text) or text != text.strip()):
            return
        for kind, pattern, _reason in KEEP_ENGLISH:
            if (kind == "text" and re.fullmatch(pattern, text)) or (
                    kind == "file" and self.depth > 0 and re.fullmatch(pattern, rel) and text != "Demo catalogue"):
                return
        self.texts.setdefault(text, set()).add(f"{rel}:{line}")
        self.depths[text] = min(self.depths.get(text, 99), self.depth)

    # --- the worklist ---------------------------------------------------------------------------------

    def follow(self, item):
        key = item if item[0] != "param" else ("param", item[1].file, item[1].start, item[2])
        if key not in self.done and self.depth < MAX_DEPTH:
            self.done.add(key)
            self.queue.append((self.depth + 1, item))

    def drain(self):
        while self.queue:
            self.depth, item = self.queue.pop(0)
            kind = item[0]
            if kind == "param":
                self.follow_param(item[1], item[2])
            elif kind == "ret":
                self.follow_return(item[1])
            elif kind == "field":
                self.follow_field(item[1])
            elif kind == "var":
                self.follow_var(item[1], item[2])
        self.depth = 0

    def calls(self, name, only_file=None):
        for sf, i in self.occurrences.get(name, []):
            if only_file is not None and sf.rel != only_file:
                continue
            toks = sf.tokens
            if i + 1 < len(toks) and toks[i + 1].text in ("(", "{"):
                yield sf, i

    def follow_param(self, fn, param):
        if fn.file == "app/i18n.cpp":
            return  # the translation operations themselves: their callers are the seeds
        index = fn.params.index(param)
        for sf, i in self.calls(fn.name, fn.file if fn.local else None):
            toks = sf.tokens
            close = match(toks, i + 1)
            args = split_args(toks, i + 1, close)
            if (sf.rel == fn.file and fn.body[0] - 2 <= close <= fn.body[0]) or index >= len(args):
                continue
            a, b = args[index]
            if a < b and toks[a].text == "." and b - a > 2 and toks[a + 2].text == "=":
                a += 3  # a designated initialiser
            self.expression(sf, a, b)

    def file_of(self, fn):
        return next(sf for sf in self.files if sf.rel == fn.file)

    def follow_return(self, name):
        for fn in self.by_name.get(name, []):
            sf = self.file_of(fn)
            toks = sf.tokens
            k = fn.body[0]
            while k < fn.body[1]:
                if toks[k].kind == "id" and toks[k].text in ("return", "co_return"):
                    end = k + 1
                    depth = 0
                    while end < fn.body[1]:
                        x = toks[end].text if toks[end].kind == "op" else None
                        if x in OPEN:
                            depth += 1
                        elif x in (")", "]", "}"):
                            depth -= 1
                        elif x == ";" and depth == 0:
                            break
                        end += 1
                    self.expression(sf, k + 1, end)
                    k = end
                k += 1

    def assignments(self, name, only_file=None):
        """Ranges of the values given to a field or variable of this name: `.name = v`, `name = v`,
        `name(v)` / `name{v}` among a constructor's initialisers and `Type name = v` / `name{v}`."""
        for sf, i in self.occurrences.get(name, []):
            if only_file is not None and sf.rel != only_file:
                continue
            toks = sf.tokens
            n = len(toks)
            if i + 1 < n:
                nxt = toks[i + 1].text
                if nxt == "=" and toks[i + 1].kind == "op":
                    end = i + 2
                    depth = 0
                    while end < n:
                        x = toks[end].text if toks[end].kind == "op" else None
                        if x in OPEN:
                            depth += 1
                        elif x in (")", "]", "}"):
                            if depth == 0:
                                break
                            depth -= 1
                        elif x in (";", ",") and depth == 0:
                            break
                        end += 1
                    yield sf, i + 2, end
                elif nxt in ("(", "{") and i > 0 and (toks[i - 1].text in (":", ",") or toks[i - 1].kind == "id"):
                    close = match(toks, i + 1)
                    if nxt == "{":
                        for a, b in split_args(toks, i + 1, close):
                            yield sf, a, b
                    elif toks[i - 1].text in (":", ","):
                        yield sf, i + 2, close

    def follow_field(self, name):
        for sf, a, b in self.assignments(name):
            self.expression(sf, a, b)
        plain = name[2:] if name.startswith("m_") else name
        for struct, k in self.fields.get(plain, []):
            for sf, ra, rb in self.rows(struct):
                parts = split_args(sf.tokens, ra, rb)
                if k < len(parts) and not any(sf.tokens[x].text == "." for x in range(ra + 1, rb)
                                              if sf.tokens[x - 1].text in ("{", ",")):
                    self.expression(sf, *parts[k])

    def rows(self, struct):
        """The brace lists that make a struct: `S{...}`, `S name{...}`, and each row of
        `QList<S> name{{...}, ...}` or `S name[] = {{...}, ...}`, as (file, open brace, close brace)."""
        for sf, i in self.occurrences.get(struct, []):
            toks = sf.tokens
            j = i + 1
            many = False
            if j < len(toks) and toks[j].text == ">":
                many = True
                j += 1
            if j < len(toks) and toks[j].kind == "id":
                j += 1
            if j + 1 < len(toks) and toks[j].text == "[" and toks[j + 1].text == "]":
                many = True
                j += 2
            if j < len(toks) and toks[j].text == "=":
                j += 1
            if j >= len(toks) or toks[j].text != "{":
                continue
            close = match(toks, j)
            if not many:
                yield sf, j, close
                continue
            for a, b in split_args(toks, j, close):
                if a < b and toks[a].text == "{":
                    yield sf, a, match(toks, a)

    def bindings(self, rel, name):
        """`for (const auto &[a, name] : rows)`: the container and the place of name in each row."""
        for sf, i in self.occurrences.get(name, []):
            if sf.rel != rel:
                continue
            toks = sf.tokens
            j = i
            while j > 0 and toks[j].text != "[" and (toks[j].kind == "id" or toks[j].text == ","):
                j -= 1
            if toks[j].text != "[":
                continue
            close = match(toks, j)
            if close + 2 >= len(toks) or toks[close + 1].text != ":" or toks[close + 2].kind != "id":
                continue
            names = [t.text for t in toks[j + 1:close] if t.kind == "id"]
            yield last_name(toks[close + 2].text), names.index(name)

    def follow_var(self, rel, name):
        for container, k in self.bindings(rel, name):
            for sf, i in self.occurrences.get(container, []):
                toks = sf.tokens
                if sf.rel != rel or i + 2 >= len(toks):
                    continue
                a = i + 1 if toks[i + 1].text == "{" else i + 2 if toks[i + 1].text == "=" else None
                if a is None or toks[a].text != "{":
                    continue
                for ra, rb in split_args(toks, a, match(toks, a)):
                    if ra < rb and toks[ra].text == "{":
                        parts = split_args(toks, ra, match(toks, ra))
                        if k < len(parts):
                            self.expression(sf, *parts[k])
        for sf, a, b in self.assignments(name, rel):
            toks = sf.tokens
            if a < b and toks[a].text == "{":
                close = match(toks, a)
                # A table: the literals of its rows that are not the first of their row (the keys).
                for ra, rb in split_args(toks, a, close):
                    if ra < rb and toks[ra].text == "{":
                        rclose = match(toks, ra)
                        parts = split_args(toks, ra, rclose)
                        for pa, pb in parts[1:]:
                            self.expression(sf, pa, pb)
                    else:
                        self.expression(sf, ra, rb)
            else:
                self.expression(sf, a, b)

    # --- the whole scan ---------------------------------------------------------------------------------

    def run(self):
        for sf in self.files:
            toks = sf.tokens
            for i, t in enumerate(toks):
                if t.kind == "id" and t.text in SEEDS and i + 1 < len(toks) and toks[i + 1].text == "(":
                    if sf.rel == "app/i18n.cpp" and sf.function_at(i) and sf.function_at(i).name in ("tr", "t"):
                        continue
                    close = match(toks, i + 1)
                    args = split_args(toks, i + 1, close)
                    if args:
                        self.expression(sf, *args[0])
        self.drain()
        for rel, text in EXTRA_TEXTS:
            if os.path.exists(os.path.join(self.root, rel)):
                self.add(text, rel, 0)
        return {t: sorted(uses, key=use_order) for t, uses in self.texts.items() if needs_translation(t)}


def looks_like_text(text):
    """Whether a literal found through the flow reads like interface text rather than a key, a
    name of the code, a path or markup: a direct literal of a translation call always counts."""
    bare = PLACEHOLDER.sub("", text).strip()
    first = next((c for c in bare if c.isalpha()), "")
    lower_start = " " in bare and (bare[:1].isdigit() or bare.startswith("e.g. "))  # "24-hour clock", "e.g. 19:30"
    if not first or not (first.isupper() or lower_start) or bare[:1] in "<&/.#^-" or "://" in text:
        return False
    if " " not in bare:
        if re.search(r"[a-z][A-Z]|[/_=<>@\\{}\[\]%\"]|\.[a-z]", bare) or (bare.isupper() and len(bare) <= 4):
            return False
    return True


def use_order(use):
    file, _, line = use.rpartition(":")
    return (file, int(line))


def needs_translation(text):
    """A text with a letter outside its placeholders; "{0} · {1}" or "?" read the same everywhere."""
    return bool(LETTER.search(PLACEHOLDER.sub("", text)))


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def load_tables(folder):
    tables = {}
    for code in LANGUAGES:
        path = os.path.join(folder, code + ".json")
        try:
            with open(path, encoding="utf-8") as f:
                tables[code] = json.load(f)
        except (OSError, ValueError) as e:
            tables[code] = e
    return tables


def compare(texts, tables):
    out = {}
    for code, table in tables.items():
        if not isinstance(table, dict):
            out[code] = {"error": str(table), "missing": sorted(texts), "unused": [], "placeholders": []}
            continue
        out[code] = {
            "missing": sorted(t for t in texts if not table.get(t)),
            "unused": sorted(k for k in table if k not in texts),
            "placeholders": sorted(k for k, v in table.items()
                                   if isinstance(v, str) and v and placeholders(k) != placeholders(v)),
        }
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=("list", "report", "missing", "check", "json"))
    parser.add_argument("--source", default=REPO, help="the tree to scan (default: this repository)")
    parser.add_argument("--tables", default=os.path.join(REPO, "assets", "i18n"), help="the tables' folder")
    parser.add_argument("--lang", action="append", choices=LANGUAGES, help="only these tables")
    options = parser.parse_args()

    scanner = Scanner(os.path.abspath(options.source))
    texts = scanner.run()
    tables = load_tables(options.tables)
    if options.lang:
        tables = {c: tables[c] for c in options.lang}
    report = compare(texts, tables)

    if options.command == "json":
        json.dump({"texts": texts, "languages": report}, sys.stdout, ensure_ascii=False, indent=1)
        print()
        return 0
    if options.command == "list":
        for text in sorted(texts, key=lambda t: use_order(texts[t][0])):
            print(json.dumps(text, ensure_ascii=False))
            for use in texts[text]:
                print("    " + use)
        print(f"{len(texts)} texts")
        for loose in sorted(set(scanner.loose)):
            print("a part joined to other text before its translation: " + loose, file=sys.stderr)
        return 0
    if options.command == "missing":
        missing = {}
        for code in report:
            for text in report[code]["missing"]:
                missing[text] = ""
        json.dump(dict(sorted(missing.items(), key=lambda kv: use_order(texts[kv[0]][0]))), sys.stdout,
                  ensure_ascii=False, indent=2)
        print()
        return 0
    failed = False
    for code, r in report.items():
        print(f"{code}: {len(texts) - len(r['missing'])}/{len(texts)} texts, {len(r['missing'])} missing, "
              f"{len(r['unused'])} unused, {len(r['placeholders'])} with other placeholders")
        if "error" in r:
            print("  unreadable: " + r["error"])
        for text in r["missing"]:
            print(f"  missing {json.dumps(text, ensure_ascii=False)}  ({texts[text][0]})")
        for text in r["placeholders"]:
            print(f"  placeholders differ {json.dumps(text, ensure_ascii=False)}")
        for text in r["unused"]:
            print(f"  unused {json.dumps(text, ensure_ascii=False)}")
        failed = failed or bool(r["missing"] or r["placeholders"] or "error" in r)
    return 1 if failed and options.command == "check" else 0


if __name__ == "__main__":
    sys.exit(main())
