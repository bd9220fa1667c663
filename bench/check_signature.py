#!/usr/bin/env python3
"""Checks the class view of the mangled-name parser against the machine's
demangler: for each parsed name, c++filt of the class view must equal the
scope part of c++filt of the name (for a local name, the scope of its
enclosing function, whose own label the function view must give); for any
other name, c++filt of the function view, where every substitution is written
out, must equal c++filt of the name.

Names come from the dynamic symbols of libstdc++ and from the assembler text
that g++ -S writes for the given C++ sources, or, with --names, from a file
of one name a line (such as signature_corpus.py writes).

usage: [CXXFLAGS=...] check_signature.py BENCH_SIGNATURE [SOURCE.cpp...]
       check_signature.py BENCH_SIGNATURE --names FILE
Prints the parse rate, the agreement rate and the failing forms."""

import collections
import os
import re
import subprocess
import sys
import tempfile

LIBSTDCXX = "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"
OPEN = {"<": ">", "(": ")", "[": "]", "{": "}"}
CLOSE = {v: k for k, v in OPEN.items()}
# Operator spellings that would upset bracket counting, longest first.
OPERATORS = ["()", "[]", "->*", "->", "<<=", ">>=", "<=>", "<<", ">>", "<=", ">=", "==", "!=", "&&",
             "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<", ">", "+", "-",
             "*", "/", "%", "^", "&", "|", "~", "!", "=", ","]
# Forms outside the parser's grammar, by the first that matches.
UNPARSED = [("clone suffix", r"\."), ("transaction clone GTt", r"^_ZGTt"), ("char8_t Du", r"Du"),
            ("ABI tag", r"B\d"), ("ref-qualified member", r"^_ZN[KVr]*[RO]"),
            ("comdat ctor/dtor C5/D5", r"[CD]5[EI]")]
SPECIAL = ["vtable for ", "VTT for ", "typeinfo for ", "typeinfo name for ", "typeinfo fn for "]
# Special names whose class view is the whole name of what they stand for.
THUNK = ["non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ", "TLS wrapper function for ",
         "TLS init function for "]


def names_of_library():
    out = subprocess.run(["nm", "-D", "--defined-only", LIBSTDCXX], capture_output=True, text=True,
                         check=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if " " in line}


def names_of_sources(sources):
    names = set()
    with tempfile.TemporaryDirectory() as tmp:
        for source in sources:
            asm = os.path.join(tmp, os.path.basename(source) + ".s")
            flags = os.environ.get("CXXFLAGS", "").split()
            subprocess.run(["g++", "-std=c++17", "-S", "-O1"] + flags + ["-o", asm, source], check=True)
            with open(asm) as f:
                for line in f:
                    # Not the texts of string literals.
                    if ".string" not in line and ".ascii" not in line:
                        names.update(re.findall(r"\b_Z[A-Za-z0-9_.$]*", line))
    return names


def demangle(names):
    text = "\n".join(names) + "\n"
    out = subprocess.run(["c++filt"], input=text, capture_output=True, text=True, check=True).stdout
    return dict(zip(names, out.split("\n")))


def hide_operators(text):
    """Replaces the symbol of every operator name by "@" so brackets balance."""
    out, i = [], 0
    while i < len(text):
        if text.startswith("operator", i) and not text[i + 8:i + 9].isalnum() and text[i + 8:i + 9] != "_":
            j = i + 8
            if text.startswith(" ", j) and not re.match(r" (new|delete)", text[j:]):
                # A conversion operator: its type runs to the parameter list.
                out.append("operator@")
                i = len(text) if text.find("(", j) < 0 else text.find("(", j)
                continue
            m = re.match(r" ?(new\[\]|delete\[\]|new|delete|\"\" ?\w+)", text[j:])
            if m:
                out.append("operator@")
                i = j + m.end()
                continue
            for op in OPERATORS:
                if text.startswith(op, j):
                    out.append("operator@")
                    i = j + len(op)
                    break
            else:
                out.append("operator")
                i = j
            continue
        out.append(text[i])
        i += 1
    return "".join(out)


def depth_zero(text):
    """Yields (index, char) of the characters outside every bracket."""
    depth = 0
    for i, c in enumerate(text):
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif depth == 0:
            yield i, c


def strip_tail(text, opening):
    """Drops a trailing bracketed group that begins with opening."""
    closing = OPEN[opening]
    if not text.endswith(closing):
        return text
    depth = 0
    for i in range(len(text) - 1, -1, -1):
        if text[i] == closing:
            depth += 1
        elif text[i] == opening:
            depth -= 1
            if depth == 0:
                return text[:i].rstrip()
    return text


def qualified_name(text):
    """The qualified name of a function or object, without return type,
    parameters, qualifiers and its own template arguments."""
    text = hide_operators(text)
    text = re.sub(r"( const| volatile| &&| &)+$", "", text)
    # A function that returns a pointer or reference to an array.
    text = re.sub(r"^(.*?)\([*&]+(.*\))\) ?(\[[^\]]*\])+$", r"\1\2", text)
    text = strip_tail(text, "(")
    text = strip_tail(text, "<")
    spaces = [i for i, c in depth_zero(text) if c == " "]
    return text[spaces[-1] + 1:] if spaces else text


def scope_of(text):
    name = qualified_name(text)
    colons = [i for i, c in depth_zero(name) if c == ":" and name[i + 1:i + 2] == ":"]
    return name[:colons[-1]] if colons else ""


def encloses(function_text, text):
    """Whether text names an entity local to the function: the demangler
    writes the enclosing function without its return type there."""
    starts = [0] + [i + 1 for i, c in depth_zero(hide_operators(function_text)) if c == " "]
    return any(text.startswith(function_text[i:] + "::") for i in starts)


def expected_scope(name, text, function_text):
    for head in SPECIAL:
        if text.startswith(head):
            # Only a class type written as a name has a class; a local one has none.
            return text[len(head):] if re.match(r"_ZT.[NS\d]", name) else ""
    if text.startswith("construction vtable for "):
        # The second type of the mangled name, which the text puts first.
        return text[len("construction vtable for "):].split("-in-", 1)[0]
    for head in THUNK:
        if text.startswith(head):
            return qualified_name(text[len(head):])
    if text.startswith(("guard variable for ", "reference temporary")):
        return ""
    if name.startswith("_ZZ"):
        return scope_of(function_text)
    return scope_of(text)


def form_of(name, text):
    """A short description of a name's form, for the list of failures."""
    m = re.match(r"_Z(T[A-Za-z]|G[A-Za-z]|Z|N|St|S[a-z]|L|\d)", name)
    return m.group(1) if m else name[:4]


def main():
    bench = sys.argv[1]
    if sys.argv[2:3] == ["--names"]:
        names = sorted(set(open(sys.argv[3]).read().split()))
    else:
        names = sorted(names_of_library() | names_of_sources(sys.argv[2:]))
    names = [n for n in names if n.startswith("_Z")]
    dump = subprocess.run([bench, "--dump"], input="\n".join(names) + "\n", capture_output=True, text=True,
                          check=True).stdout.splitlines()
    rows = [line.split("\t") for line in dump]
    views = [r[3] for r in rows if r[3] != "-"] + [r[5] for r in rows if r[5] != "-"]
    texts = demangle(names + views)
    parsed = agree = written = written_same = methods = methods_agree = 0
    unparsed = collections.Counter()
    method_departures = collections.Counter()
    failures = collections.defaultdict(list)
    for name, ok, is_function, classname, _, function in rows:
        if ok != "1":
            reason = next((why for why, form in UNPARSED if re.search(form, name)), "other")
            unparsed[reason] += 1
            if reason == "other":
                failures["unparsed"].append(name)
            continue
        parsed += 1
        text = texts[name]
        if text == name:
            failures["not demangled by c++filt"].append(name)
            continue
        function_text = texts.get(function, "") if name.startswith("_ZZ") else ""
        if name.startswith("_ZZ") and not encloses(function_text, text):
            failures["function view of local name"].append(name)
            continue
        if not name.startswith("_ZZ") and function != "-":
            written += 1
            if texts[function] == text:
                written_same += 1
            else:
                failures["function view demangles otherwise"].append((name, function))
        want = expected_scope(name, text, function_text)
        got = "" if classname == "-" else texts[classname]
        # A method: a function, not a special name, whose scope is a class or namespace.
        method = is_function == "1" and want != "" and not re.match(r"_Z[TG]", name)
        methods += method
        if got == want:
            agree += 1
            methods_agree += method
        elif not got and re.match(r"_Z(Z.*E)?St|_ZZSt|_ZT[A-Z]S", name):
            failures["no class for std:: unscoped name (by design)"].append(name)
            method_departures["std:: unscoped"] += method
        else:
            kind = "class view differs (" + form_of(name, text) + ")"
            failures[kind].append((name, got, want))
            method_departures[kind] += method
    total = len(names)
    print("names %d, parsed %d (%.1f%%)" % (total, parsed, 100.0 * parsed / total))
    print("not parsed: " + ", ".join("%s %d" % kv for kv in sorted(unparsed.items())))
    print("class view agrees on %d of %d parsed (%.2f%%)" % (agree, parsed, 100.0 * agree / max(parsed, 1)))
    print("of them methods: %d of %d (%.2f%%); the others: %s" %
          (methods_agree, methods, 100.0 * methods_agree / max(methods, 1),
           ", ".join("%s %d" % kv for kv in sorted(method_departures.items()) if kv[1])))
    print("function view written out demangles as the name on %d of %d (%.2f%%)" %
          (written_same, written, 100.0 * written_same / max(written, 1)))
    for kind, cases in sorted(failures.items()):
        print("%s: %d" % (kind, len(cases)))
        for case in cases[:int(os.environ.get("SHOW", "5"))]:
            print("   ", case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
