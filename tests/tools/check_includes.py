#!/usr/bin/env python3
"""Finds source files that use a name none of their includes declares.

    check_includes.py [--build DIR] [--compiler CXX] [ROOT]

The ordinary build hides a missing include twice: the precompiled headers
put the common Qt, standard and test headers in front of every unit, and the
unity units put the files of a unit in front of one another. Compiling every
file alone (the sanitizer build) shows it, but costs half an hour; this reads
the files instead, in seconds, and finds the two faults that build met:

  * a file names a Qt class (QTableWidget, QWidget::setParent) or a name
    qualified by std::, Qt:: or one of the project's namespaces
    (testsupport::TempDir) that appears in none of the files it includes,
    directly or through others: it cannot compile alone;
  * a file uses a class whole (makes one, derives from it, takes its size,
    reaches a member through a pointer to it) where it reaches only a forward
    declaration: a Qt class, or a class of the project's own whose name one
    header alone defines. The pointer may be a member or getter of another
    class (form->OutputGrid->item(0, 1)): a member declared in a header as a
    pointer to such a class counts as that class where the file reads through
    it.

The files it reaches are found by following every #include line, whatever
#if surrounds it, through the include folders of the build's
compile_commands.json (DIR) and the compiler's own; so it may take a name as
declared where the compiler would not, never the other way. Every .h and .cpp
below ROOT (default: the project root) is read, except build folders.
It also names a project header that a header includes but uses nothing of:
no class, enumerator, alias, macro, function, variable or namespace the
included header declares appears in the including one. Such an include costs
every unit that reaches it and hides what the units themselves need. A
header that includes another on purpose for its users (an umbrella) says so
on the line: #include "x/Y.h"  // for users

Fails with one line per fault: file, line, the name and what is missing.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include(_next)?[ \t]*([<"])([^>"\n]+)[>"]', re.M)
# Comments, string and character literals (raw strings too), blanked before
# names are read: a name in a message or a comment declares and uses nothing.
LITERALS = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s"]{0,16})\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w.])\'(?:\\.|[^\'\\\n])+\'',
    re.S)
DIRECTIVE = re.compile(r'^[ \t]*#.*?(?<!\\)$', re.M | re.S)
WORD = re.compile(r'[A-Za-z_]\w*')
QUALIFIED = re.compile(r'(?<![\w:])(?:::\s*)?([A-Za-z_]\w*)((?:\s*::\s*~?[A-Za-z_]\w*)+)')
NAMESPACE = re.compile(r'\bnamespace\s+([A-Za-z_][\w:]*)\s*\{')
FORWARD = re.compile(r'\b(?:class|struct)\s+([A-Za-z_]\w*)\s*;')
QT_FORWARD = re.compile(r'^#include "(q\w+\.h)"\s*$')


def blank(text):
    """The text without comments and literals, lines kept in place."""
    return LITERALS.sub(lambda m: "\n" * m.group(0).count("\n") or " ", text)


class SourceFile:
    __slots__ = ("path", "includes", "words", "forwards", "code")

    def __init__(self, path, includes, words, forwards, code):
        self.path = path
        self.includes = includes  # [(next, angled, name, line)]
        self.words = words
        self.forwards = forwards  # the classes it declares ahead
        self.code = code          # the blanked text, for the files checked


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


class Tree:
    def __init__(self, root, quote_dirs, angle_dirs):
        self.root = root
        self.quote_dirs = quote_dirs
        self.angle_dirs = angle_dirs
        self.files = {}
        self.resolved = {}

    def file(self, path, keep_code=False):
        f = self.files.get(path)
        if f is None or (keep_code and f.code is None):
            text = read_text(path)
            includes = []
            for m in INCLUDE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                includes.append((bool(m.group(1)), m.group(2) == "<", m.group(3).strip(), line))
            code = blank(text)
            words = set(WORD.findall(DIRECTIVE.sub(" ", code)))
            # A macro's body may name what it uses: keep the names of #define lines.
            for m in re.finditer(r'^[ \t]*#[ \t]*define\b(.*)$', code, re.M):
                words.update(WORD.findall(m.group(1)))
            forwards = set(FORWARD.findall(code))
            f = SourceFile(path, includes, words, forwards, code if keep_code else None)
            self.files[path] = f
        return f

    def resolve(self, includer, next_, angled, name):
        key = (os.path.dirname(includer) if not angled else None, next_ and includer, angled, name)
        if key in self.resolved:
            return self.resolved[key]
        dirs = list(self.angle_dirs) if angled else [os.path.dirname(includer)] + self.quote_dirs + self.angle_dirs
        if next_:
            here = os.path.dirname(includer)
            later = [d for d in dirs if os.path.normpath(os.path.join(d, os.path.dirname(name))) != here]
            after = False
            dirs2 = []
            for d in dirs:
                if after:
                    dirs2.append(d)
                elif os.path.normpath(os.path.join(d, os.path.dirname(name))) == here:
                    after = True
            dirs = dirs2 if after else later
        found = None
        for d in dirs:
            p = os.path.normpath(os.path.join(d, name))
            if os.path.isfile(p):
                found = p
                break
        self.resolved[key] = found
        return found

    def closure(self, path):
        """Every file `path` reaches through #include lines, itself excluded."""
        seen = set()
        stack = [path]
        while stack:
            p = stack.pop()
            for next_, angled, name, _ in self.file(p).includes:
                q = self.resolve(p, next_, angled, name)
                if q and q not in seen and q != path:
                    seen.add(q)
                    stack.append(q)
        return seen


def compiler_dirs(compiler):
    """The compiler's own #include <...> folders, in search order."""
    try:
        p = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], input="", capture_output=True, text=True)
    except OSError:
        return []
    dirs, inside = [], False
    for line in p.stderr.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            break
        elif inside:
            dirs.append(os.path.normpath(line.strip()))
    return dirs


def build_dirs(build):
    """The -I and -isystem folders of every unit the build compiles."""
    quote, system = [], []
    path = os.path.join(build, "compile_commands.json") if build else None
    if not path or not os.path.isfile(path):
        return quote, system
    with open(path) as f:
        entries = json.load(f)
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        i = 0
        while i < len(args):
            a = args[i]
            for flag, into in (("-isystem", system), ("-I", quote)):
                if a == flag and i + 1 < len(args):
                    d = args[i + 1]
                    i += 1
                elif a.startswith(flag) and len(a) > len(flag):
                    d = a[len(flag):]
                else:
                    continue
                d = os.path.normpath(os.path.join(e.get("directory", ""), d))
                if d not in into:
                    into.append(d)
                break
            i += 1
    return quote, system


def qt_classes(dirs):
    """Qt's class headers (QTableWidget) -> the header that declares the class."""
    classes = {}
    for d in dirs:
        if not os.path.basename(d).startswith("Qt") or not os.path.isdir(d):
            continue
        for name in os.listdir(d):
            if not re.fullmatch(r"Q[A-Z]\w*", name) or name in classes:
                continue
            p = os.path.join(d, name)
            try:
                with open(p) as f:
                    text = f.read(200)
            except OSError:
                continue
            m = QT_FORWARD.match(text)
            if m:
                classes[name] = os.path.normpath(os.path.join(d, m.group(1)))
    return classes


def project_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                             and not os.path.isfile(os.path.join(dirpath, d, "CMakeCache.txt")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                yield os.path.join(dirpath, name)


# A use that needs the class itself, not a declaration of its name: a
# member, a value, a construction, a base, a cast or lookup through its
# meta-object. In a header a value followed by ( or , may be a parameter or a
# function's declaration, which a forward declaration serves.
WHOLE_AFTER = re.compile(r'\s*(?:::|[({]|>|\s[A-Za-z_]\w*\s*[;=({,)\[])')
WHOLE_AFTER_HEADER = re.compile(r'\s*(?:::(?!\s*[*&])|\s[A-Za-z_]\w*\s*[;={])')
WHOLE_BEFORE = re.compile(r'(?:\bnew|\bsizeof\s*\(|(?:findChild|findChildren|qobject_cast|dynamic_cast|'
                          r'static_cast)\s*<\s*(?:const\s+)?|'
                          r'(?:[:,]\s*|\bvirtual\s+)(?:public|protected|private)(?:\s+virtual)?\s+)'
                          r'\s*(?:::\s*)?(?:[A-Za-z_]\w*\s*::\s*)*$')


def whole_type_use(code, m, header=False):
    if (WHOLE_AFTER_HEADER if header else WHOLE_AFTER).match(code, m.end()):
        return True
    return bool(WHOLE_BEFORE.search(code, max(0, m.start() - 80), m.start()))


# A class defined: its name, then a base list or its body.
CLASS_DEF = re.compile(r'\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:\w+\s*::\s*)*([A-Za-z_]\w*)\s*(?:final\s*)?'
                       r'(?::(?!:)[^;{}]*)?\{')
# A member or getter that holds a pointer to a class: QTableWidget* Grid;
# QLineEdit *Title, *Min; QLabel* label() const { ... }
POINTER_MEMBER = re.compile(r'(?<![\w:<,])(?:const\s+)?([A-Za-z_]\w*)\s*\*\s*(?:const\s+)?'
                            r'([A-Za-z_]\w*)((?:\s*,\s*\*\s*[A-Za-z_]\w*)*)'
                            r'\s*(?=[;={\[]|\(\s*\)\s*(?:const\s*)?(?:override\s*)?[{;])')
# A pointer member read through: form->Grid->item(), f.label()->text().
THROUGH_MEMBER = re.compile(r'(?:->|\.)\s*([A-Za-z_]\w*)(?=\s*(?:\(\s*\)\s*)?->\s*~?[A-Za-z_])')


def class_homes(tree, sources):
    """The project's classes whose name exactly one header defines (and no
    other file, nested or not): the header that defines each."""
    seen = {}
    for path in sources:
        for m in CLASS_DEF.finditer(tree.file(path, keep_code=True).code):
            seen.setdefault(m.group(1), set()).add(path)
    return {name: next(iter(paths)) for name, paths in seen.items()
            if len(paths) == 1 and next(iter(paths)).endswith((".h", ".hpp"))}


def pointer_members(tree, headers):
    """Member and getter name -> {(class, header)} for the pointers the
    headers declare, to a class or any other type."""
    members = {}
    for path in headers:
        code = tree.file(path, keep_code=True).code
        for m in POINTER_MEMBER.finditer(code):
            if m.group(1) in NOT_TYPES or m.group(1) in ("const", "volatile"):
                continue
            # A parameter (QWidget* parent = nullptr) is no member.
            before = code[max(0, m.start() - 40):m.start()].rstrip()
            if before.endswith(("(", ",")):
                continue
            for name in [m.group(2)] + re.findall(r'\*\s*([A-Za-z_]\w*)', m.group(3)):
                members.setdefault(name, set()).add((m.group(1), path))
    return members


def line_of(code, index):
    return code.count("\n", 0, index) + 1


NAMESPACE_OPEN = re.compile(r'(?:\bnamespace(?:\s+[A-Za-z_][\w:]*)?|\bextern\s+"C")\s*$')
FUNCTION_DECL = re.compile(r'^\s*(?!return\b|typedef\b|using\b|friend\b|static_assert\b|template\b)'
                           r'[A-Za-z_][\w:<>,\s\*&]*?[\s\*&>]([A-Z]\w*)\s*\(', re.S)


def scope_texts(code):
    """The text at namespace scope and the text inside other braces (class
    bodies, function bodies), each with the braces' contents of the other
    kind left out."""
    outer, inner = [], []
    stack = []
    start = 0
    for m in re.finditer(r'[{}]', code):
        piece = code[start:m.start()]
        (outer if all(stack) else inner).append(piece)
        if m.group(0) == "{":
            # extern "C" was blanked with the literals: an empty string before
            # the brace stands for it.
            before = code[max(0, m.start() - 200):m.start()]
            stack.append(bool(NAMESPACE_OPEN.search(before)) or before.rstrip().endswith('extern " "'))
            (outer if all(stack[:-1]) else inner).append(";")
        elif stack:
            stack.pop()
            (outer if all(stack) else inner).append(";")
        start = m.end()
    (outer if all(stack) else inner).append(code[start:])
    return "".join(outer), "".join(inner)


def free_functions(code):
    """The functions a file declares at namespace scope (the project's names
    begin with a capital)."""
    outer, _ = scope_texts(DIRECTIVE.sub(" ", code))
    names = set()
    for statement in re.split(r'[;]', outer):
        m = FUNCTION_DECL.match(statement)
        if m and "operator" not in statement[:m.end()]:
            names.add(m.group(1))
    return names


def member_names(code):
    """Names called or declared inside class and function bodies: a free
    function of the same name cannot be told from them by reading."""
    _, inner = scope_texts(DIRECTIVE.sub(" ", code))
    return set(re.findall(r'\b([A-Z]\w*)\s*\(', inner))


# A declaration in the file's own classes: a type, then the name.
OWN_DECL = re.compile(r'\b([A-Za-z_]\w*)(?:\s*[*&]\s*|\s+)([A-Z]\w*)\s*\(')
NOT_TYPES = {"return", "new", "delete", "else", "case", "throw", "co_return", "co_yield", "co_await",
             "and", "or", "not", "sizeof", "typeid"}
UNQUALIFIED_CALL = re.compile(r'(?<![\w.:>~])([A-Z]\w*)\s*\(')


# What a header gives its includers: the names it declares.
DECLARED_TYPE = re.compile(r'\b(?:class|struct|union|enum(?:\s+class|\s+struct)?|namespace|concept)\s+'
                           r'(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)')
DECLARED_ALIAS = re.compile(r'\busing\s+([A-Za-z_]\w*)\s*=|\busing\s+(?:[\w:]*::)([A-Za-z_]\w*)\s*;'
                            r'|\btypedef\b[^;]*?\b([A-Za-z_]\w*)\s*(?:\[[^;]*\])?\s*;')
DECLARED_MACRO = re.compile(r'^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)', re.M)
ENUM_BODY = re.compile(r'\benum\b[^;{]*\{([^}]*)\}')
# A name followed by what ends a declarator: a function, a variable, a member.
DECLARATOR = re.compile(r'\b([A-Za-z_]\w*)\s*(?=[(;=\[{]|\s*:\s*\d)')
BASE_LIST = re.compile(r'(\b(?:class|struct|union)\s+[A-Za-z_]\w*\s*(?:final\s*)?):(?!:)[^;{]*')
TEMPLATE_HEAD = re.compile(r'\btemplate\s*<[^;{]*?>(?=\s*(?:class|struct|union|concept|[A-Za-z_]))')
PARENS = re.compile(r'\(([^()]*)\)')
FOR_USERS = "// for users"
# The standard headers whose names are few and plain; the others (<algorithm>,
# <cmath>, <type_traits> ...) are left alone.
STANDARD_NAMES = {
    "vector": {"vector"}, "string": {"string", "to_string", "stoi", "stol", "stod", "basic_string", "wstring",
                                     "u16string", "getline", "char_traits"},
    "memory": {"unique_ptr", "shared_ptr", "weak_ptr", "make_unique", "make_shared", "enable_shared_from_this",
               "allocator", "default_delete", "addressof", "static_pointer_cast", "dynamic_pointer_cast"},
    "optional": {"optional", "nullopt", "nullopt_t", "make_optional"},
    "functional": {"function", "bind", "ref", "cref", "hash", "less", "greater", "equal_to", "invoke",
                   "reference_wrapper", "placeholders", "plus", "minus", "multiplies", "not_fn"},
    "array": {"array", "to_array"}, "map": {"map", "multimap"}, "set": {"set", "multiset"},
    "unordered_map": {"unordered_map", "unordered_multimap"}, "unordered_set": {"unordered_set", "unordered_multiset"},
    "deque": {"deque"}, "list": {"list"}, "bitset": {"bitset"}, "span": {"span", "dynamic_extent"},
    "string_view": {"string_view", "basic_string_view", "wstring_view"},
    "variant": {"variant", "visit", "get_if", "holds_alternative", "monostate", "get", "variant_size"},
    "tuple": {"tuple", "tie", "get", "make_tuple", "apply", "tuple_size", "tuple_element", "ignore",
              "forward_as_tuple"},
    "initializer_list": {"initializer_list"}, "limits": {"numeric_limits"}, "complex": {"complex", "polar", "arg",
                                                                                         "norm", "conj", "abs"},
    "atomic": {"atomic", "atomic_bool", "atomic_int", "memory_order", "atomic_flag"},
    "mutex": {"mutex", "lock_guard", "unique_lock", "scoped_lock", "recursive_mutex", "call_once", "once_flag"},
    "thread": {"thread", "this_thread", "jthread"}, "chrono": {"chrono"}, "filesystem": {"filesystem"},
    "condition_variable": {"condition_variable", "condition_variable_any"},
    "stdexcept": {"runtime_error", "logic_error", "invalid_argument", "out_of_range", "range_error",
                  "overflow_error", "domain_error", "length_error", "underflow_error"},
    "cstdint": {"int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t",
                "intptr_t", "uintptr_t", "intmax_t", "uintmax_t", "INT8_MAX", "INT16_MAX", "INT32_MAX", "INT64_MAX",
                "INT32_MIN", "INT64_MIN", "UINT8_MAX", "UINT16_MAX", "UINT32_MAX", "UINT64_MAX", "SIZE_MAX",
                "int_least8_t", "int_fast32_t", "uint_least16_t"},
    "cstddef": {"size_t", "ptrdiff_t", "nullptr_t", "byte", "offsetof", "max_align_t", "NULL"},
    "utility": {"pair", "move", "swap", "forward", "make_pair", "exchange", "index_sequence", "declval",
                "make_index_sequence", "integer_sequence", "as_const", "in_place", "in_place_t", "piecewise_construct",
                "to_underlying", "cmp_less", "unreachable", "get"},
}
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert", "catch",
            "operator", "noexcept", "throw", "new", "delete", "const", "override", "final", "default", "explicit",
            "public", "private", "protected", "namespace", "rz", "int", "double", "float", "bool", "char", "void",
            "long", "short", "unsigned", "signed", "auto", "true", "false", "nullptr", "this", "constexpr", "inline",
            "static", "extern", "volatile", "mutable", "virtual", "friend", "typename", "class", "struct"}


def declared_names(code):
    """The names a header declares for its includers: its classes, enums and
    their values, aliases, macros, namespaces, and what it declares at
    namespace scope."""
    plain = DIRECTIVE.sub(" ", code)
    defined = set(CLASS_DEF.findall(plain)) | set(re.findall(r'\benum(?:\s+class|\s+struct)?\s+(\w+)[^;{]*\{', plain))
    names = set(DECLARED_TYPE.findall(plain)) - set(NAMESPACE.findall(plain))
    for m in DECLARED_ALIAS.finditer(plain):
        names.update(n for n in m.groups() if n)
    names.update(DECLARED_MACRO.findall(code))
    for body in ENUM_BODY.findall(plain):
        names.update(re.findall(r'(?:^|,)\s*([A-Za-z_]\w*)', body))
    # Functions, variables and constants at namespace scope; class and
    # function bodies are left out (a member is reached through its class).
    outer, _ = scope_texts(plain)
    outer = BASE_LIST.sub(r"\1 ", outer)
    outer = TEMPLATE_HEAD.sub(" ", outer)
    while True:
        # A parameter list and a call's arguments declare nothing outside.
        shorter = PARENS.sub("( ", outer)
        if shorter == outer:
            break
        outer = shorter
    names.update(DECLARATOR.findall(outer))
    names -= set(FORWARD.findall(plain)) - defined
    return names - KEYWORDS


def unused_includes(tree, root, headers, qt):
    """The project, Qt class and plain standard headers a header includes and
    uses nothing of."""
    given = {}
    faults = []
    for path in headers:
        f = tree.file(path, keep_code=True)
        lines = read_text(path).split("\n")
        words = None
        for next_, angled, name, line in f.includes:
            if FOR_USERS in lines[line - 1]:
                continue
            if angled and name in STANDARD_NAMES:
                q = "<" + name + ">"
                given.setdefault(q, STANDARD_NAMES[name])
            elif angled and name in qt:
                # A Qt class header: the class, and what its real header declares.
                q = qt[name]
                if q not in given:
                    given[q] = declared_names(tree.file(q, keep_code=True).code) | {name}
            elif angled:
                continue
            else:
                q = tree.resolve(path, next_, angled, name)
                if not q or not q.startswith(root + os.sep) or q == path:
                    continue
            if q not in given:
                given[q] = declared_names(tree.file(q, keep_code=True).code)
            if words is None:
                words = set(WORD.findall(DIRECTIVE.sub(" ", f.code)))
                for m in re.finditer(r'^[ \t]*#[ \t]*(?:define|if|elif)\b(.*)$', f.code, re.M):
                    words.update(WORD.findall(m.group(1)))
            if not given[q] & words:
                faults.append(f"{os.path.relpath(path, root)}:{line}: includes {name} but uses nothing it declares")
    return faults


def check(root, build, compiler):
    root = os.path.abspath(root)
    quote, system = build_dirs(build)
    if root not in quote:
        quote.insert(0, root)
    angle = quote + system + [d for d in compiler_dirs(compiler) if d not in system]
    tree = Tree(root, quote, angle)
    qt = qt_classes(system + angle)
    sources = list(project_files(root))

    namespaces = {"std", "Qt"}
    for path in sources:
        f = tree.file(path, keep_code=True)
        for m in NAMESPACE.finditer(f.code):
            namespaces.update(m.group(1).split("::"))

    # The free functions the project's headers declare, by name, and the
    # names that are also members somewhere (left out: unreadable apart).
    functions, members = {}, set()
    for path in sources:
        if path.endswith((".h", ".hpp")):
            code = tree.file(path, keep_code=True).code
            for name in free_functions(code):
                functions.setdefault(name, set()).add(path)
            members |= member_names(code)
    for name in members:
        functions.pop(name, None)

    project = {name: home for name, home in class_homes(tree, sources).items() if name not in qt}
    classes = dict(qt, **project)
    through = pointer_members(tree, [p for p in sources if p.endswith((".h", ".hpp"))])

    faults = []
    for path in sources:
        f = tree.file(path, keep_code=True)
        code = f.code
        rel = os.path.relpath(path, root)
        own = set(n for m in NAMESPACE.finditer(code) for n in m.group(1).split("::"))
        declared_here = set(re.findall(r'\b(?:class|struct|union|enum|using|typedef)\s+(?:\w+\s+)?([A-Za-z_]\w*)', code))
        reach = tree.closure(path)
        words = None
        reported = set()

        def declared(name):
            nonlocal words
            if words is None:
                words = set()
                for p in reach:
                    words |= tree.file(p).words
            return name in words

        # Names qualified by a namespace or a Qt class.
        for m in QUALIFIED.finditer(code):
            head = m.group(1)
            if head not in namespaces and head not in qt:
                continue
            if head in own:
                continue
            for part in re.findall(r'~?([A-Za-z_]\w*)', m.group(2)):
                if part in own or part in reported:
                    break
                if not declared(part):
                    reported.add(part)
                    faults.append(f"{rel}:{line_of(code, m.start())}: uses {head}{''.join(m.group(2).split())}, "
                                  f"but nothing it includes declares {part}")
                    break
                if part not in namespaces:
                    break

        # The project's free functions, called by their bare names.
        mine = None
        for m in UNQUALIFIED_CALL.finditer(code):
            name = m.group(1)
            homes = functions.get(name)
            if homes is None or name in reported or path in homes or homes & reach:
                continue
            if mine is None:
                # Its own functions, the members it defines (Class::Name) and
                # the lambdas it names may share a header's function name.
                mine = (free_functions(code) | declared_here | set(re.findall(r'::\s*([A-Z]\w*)\s*\(', code))
                        | set(re.findall(r'\b([A-Z]\w*)\s*=\s*\[', code))
                        | set(m.group(2) for m in OWN_DECL.finditer(code) if m.group(1) not in NOT_TYPES))
            if name in mine:
                continue
            reported.add(name)
            faults.append(f"{rel}:{line_of(code, m.start())}: calls {name}, but includes none of "
                          + ", ".join(sorted(os.path.relpath(h, root) for h in homes)))

        # Qt classes, and the project's own used whole.
        is_source = path.endswith((".cpp", ".cc"))

        forwards = None

        def forwarded(name):
            nonlocal forwards
            if forwards is None:
                forwards = set(f.forwards)
                for p in reach:
                    forwards |= tree.file(p).forwards
            return name in forwards

        def include_name(name):
            home = classes[name]
            if name in qt:
                return f"<{name}> (or {os.path.basename(home)})"
            return os.path.relpath(home, root)

        for m in WORD.finditer(code):
            name = m.group(0)
            home = classes.get(name)
            if home is None or name in reported or home == path:
                continue
            if whole_type_use(code, m, header=not is_source):
                # A project name the file does not see declared ahead may be
                # anything else of that name: an enumerator, a member.
                if home not in reach and (name in qt or forwarded(name)):
                    reported.add(name)
                    faults.append(f"{rel}:{line_of(code, m.start())}: uses {name} without including "
                                  + include_name(name))
            elif name in qt and name not in declared_here and not declared(name):
                reported.add(name)
                faults.append(f"{rel}:{line_of(code, m.start())}: uses {name}, but nothing it includes "
                              f"declares it: include <{name}>")

        # A class reached through a pointer member of another.
        for m in THROUGH_MEMBER.finditer(code):
            member = m.group(1)
            kinds = set(cls for cls, header in through.get(member, ()) if header in reach or header == path)
            # A name some reached header gives another type is left alone.
            if not kinds or any(cls not in classes for cls in kinds):
                continue
            if any(classes[cls] in reach or classes[cls] == path or cls in reported for cls in kinds):
                continue
            cls = sorted(kinds)[0]
            reported.add(cls)
            faults.append(f"{rel}:{line_of(code, m.start())}: reads through {member}, a {cls}*, without "
                          f"including " + include_name(cls))
    faults += unused_includes(tree, root, [p for p in sources if p.endswith((".h", ".hpp"))], qt)
    return faults


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("root", nargs="?", default=os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
    ap.add_argument("--build", help="a build folder with compile_commands.json")
    ap.add_argument("--compiler", default=os.environ.get("CXX", "c++"))
    args = ap.parse_args()
    faults = check(args.root, args.build, args.compiler)
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} fault(s): names no include declares, includes nothing uses")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
