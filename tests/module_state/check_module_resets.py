#!/usr/bin/env python3
"""Every writable variable of static storage in the plugin's core is returned to its fresh-load value
by ResetModuleState: each must be written by a function of its own file that ResetModuleState calls,
directly or through other functions of that file. Read from clang's syntax tree of each file, so a
module's new state left off its reset fails here rather than leaking from one test into the next.

usage: check_module_resets.py SOURCE_DIR CLANGXX
"""
import concurrent.futures
import json
import os
import subprocess
import sys

LAYERS = ("environment", "publish", "plugin")

# Storage that holds nothing from one use to the next, or that no test must reset, with the reason.
# An entry that names no variable any more fails the check too, so the list stays true.
NOT_STATE = {
    ("environment/event_log.cpp", "line"): "a line composed whole before it is written",
    ("environment/output_folders.cpp", "folderPaths"): "a folder's path composed whole before each use",
    ("environment/platform.cpp", "active"): "the table in force, which the tests' fake platform puts back",
    ("environment/temporary_names.cpp", "document"): "a path composed whole before each use",
    ("environment/temporary_names.cpp", "held"): "only the first heldCount entries are read",
    ("environment/temporary_names.cpp", "standIn"): "a path composed whole before each use",
    ("environment/temporary_names.cpp", "temporaryPath"): "a path composed whole before each use",
    ("publish/document_file.cpp", "fileBuffer"): "a file's bytes, gathered anew for each file",
    ("publish/document_file.cpp", "lineBuffer"): "a line's bytes, composed anew for each line",
    ("publish/document_file.cpp", "standInPaths"): "a path composed whole before each use",
    ("publish/last_session_document.cpp", "chunk"): "the bytes of one read, taken whole before use",
    ("publish/result_stream.cpp", "lineMarks"): "the line ends of one update's text, marked anew each time",
    ("publish/last_session_document.cpp", "keptTemporaryPath"): "a path composed whole before each use",
    ("publish/kept_session_index.cpp", "chunk"): "the bytes of one read, scanned before the next",
    ("publish/kept_session_index.cpp", "found"): "a value taken whole before each use",
    ("publish/kept_session_index.cpp", "indexPath"): "a path composed whole before each use",
    ("publish/kept_session_index.cpp", "indexTemporaryPath"): "a path composed whole before each use",
    ("publish/kept_session_index.cpp", "line"): "a line's bytes, gathered anew for each line",
    ("publish/kept_session_index.cpp", "listing"): "the folder's listing, made anew at each session end",
    ("publish/kept_session_index.cpp", "scoringBytes"): "a value taken whole before each use",
    ("publish/kept_session_index.cpp", "scoringStem"): "a name taken whole before each use",
    ("publish/kept_session_index.cpp", "earlier"): "an earlier index's values, read anew for each session",
    ("publish/kept_session_index.cpp", "parsed"): "a name's parts, parsed anew for each name",
    ("publish/kept_session_index.cpp", "path"): "a path composed whole before each use",
    ("publish/kept_session_index.cpp", "size"): "a number composed whole before each use",
    ("publish/kept_session_index.cpp", "text"): "a line composed whole before each use",
    ("publish/kept_session_index.cpp", "values"): "a document's values, read anew for each session",
    ("publish/kept_sessions.cpp", "chunk"): "the bytes of one read, written out before the next",
    ("publish/kept_sessions.cpp", "scoringPath"): "a path composed whole before each use",
    ("publish/kept_sessions.cpp", "streamPath"): "a path composed whole before each use",
    ("publish/kept_sessions.cpp", "keptTemporaryPath"): "a path composed whole before each use",
    ("publish/last_session_document.cpp", "linkPath"): "a path composed whole before each use",
}

FUNCTION_KINDS = ("FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl")
# Expressions an assignment's target may sit inside: v[i] = ..., v.field = ..., (v) = ...
TARGET_WRAPPERS = ("ArraySubscriptExpr", "MemberExpr", "ImplicitCastExpr", "ParenExpr")


class SourceFile:
    """One translation unit: its own file-scope and function-local statics, its function bodies."""

    def __init__(self, path, relative):
        self.path = path
        self.relative = relative
        self.variables = {}  # declaration id -> name, for the writable statics of this file
        self.functions = {}  # name -> list of body nodes, for the functions defined in this file
        self._file = None

    def _track(self, location):
        for part in (location.get("spellingLoc"), location.get("expansionLoc"), location):
            if part and "file" in part:
                self._file = part["file"]

    def _in_main_file(self, node):
        self._track(node.get("loc", {}))
        in_main = self._file == self.path
        range_ = node.get("range", {})
        self._track(range_.get("begin", {}))
        self._track(range_.get("end", {}))
        return in_main

    def read(self, node, function=None, main=False):
        kind = node.get("kind")
        if kind is not None and kind != "TranslationUnitDecl":
            main = self._in_main_file(node)
        if main and kind == "VarDecl" and writable(node, function):
            self.variables[node["id"]] = node["name"]
        if kind in FUNCTION_KINDS and any(c.get("kind") == "CompoundStmt" for c in node.get("inner", [])):
            function = node.get("name")
            if main:
                self.functions.setdefault(function, []).append(node)
        for child in node.get("inner", []) or []:
            self.read(child, function, main)


def writable(node, function):
    """A variable of static storage whose value can change: not const, not a reference, not extern."""
    type_ = node.get("type", {}).get("qualType", "")
    if node.get("constexpr") or node.get("storageClass") == "extern" or "&" in type_:
        return False
    element = type_.split("[")[0].strip()  # an array is as writable as its elements
    if not element.endswith("*") and (element.startswith("const ") or element.endswith("const")):
        return False
    if function is not None:
        return node.get("storageClass") == "static"
    return True


def parse(path, source_dir, clangxx):
    """The file's writable statics, and for each function it defines what it calls and which it writes."""
    result = subprocess.run(
        [clangxx, "-std=c++17", "-I" + source_dir, "-fsyntax-only", "-Xclang", "-ast-dump=json", path],
        capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("cannot parse %s:\n%s" % (path, result.stderr))
    unit = SourceFile(path, os.path.relpath(path, source_dir))
    unit.read(json.loads(result.stdout))
    functions = {}
    for name, bodies in unit.functions.items():
        calls, written = set(), set()
        for body in bodies:
            calls.update(calls_of(body))
            written.update(written_by(body, unit.variables))
        functions[name] = (calls, written)
    return unit.relative, set(unit.variables.values()), functions


def walk(node, parents, visit):
    visit(node, parents)
    parents.append(node)
    for child in node.get("inner", []) or []:
        walk(child, parents, visit)
    parents.pop()


def is_write(parents, child):
    """Whether the expression child, under parents (nearest last), is changed where it stands."""
    for depth in range(len(parents) - 1, -1, -1):
        parent = parents[depth]
        kind = parent.get("kind")
        first = parent.get("inner", [None])[0] is child
        if kind in TARGET_WRAPPERS and (kind != "ArraySubscriptExpr" or first):
            if kind == "ImplicitCastExpr" and parent.get("castKind") == "LValueToRValue":
                return False
            child = parent
            continue
        if kind in ("BinaryOperator", "CompoundAssignOperator"):
            return first and parent.get("opcode", "").endswith("=") and parent.get("opcode") not in (
                "==", "!=", "<=", ">=")
        if kind == "UnaryOperator":
            return parent.get("opcode") in ("++", "--")
        if kind == "CXXOperatorCallExpr":
            callee = parent["inner"][0]
            return "operator=" in json.dumps(callee) and parent["inner"][1] is child
        if kind == "VarDecl" and parent.get("name", "").startswith("__range"):
            loop = parents[depth - 2] if depth >= 2 else {}
            for statement in loop.get("inner", []) or []:
                for declared in statement.get("inner", []) or []:
                    if declared.get("kind") == "VarDecl" and not declared.get("name", "").startswith("__"):
                        return not declared.get("type", {}).get("qualType", "").startswith("const ")
            return False
        if kind in ("CallExpr", "CXXMemberCallExpr"):
            # Handed over by a pointer or a reference through which the callee may change it.
            type_ = child.get("type", {}).get("qualType", "")
            handed = type_.endswith("*") or child.get("valueCategory") == "lvalue"
            return handed and not type_.startswith("const ")
        return False
    return False


def calls_of(body):
    names = []

    def visit(node, parents):
        if node.get("kind") == "DeclRefExpr" and node.get("referencedDecl", {}).get("kind") == "FunctionDecl":
            names.append(node["referencedDecl"]["name"])

    walk(body, [], visit)
    return names


def written_by(body, variables):
    written = set()

    def visit(node, parents):
        if node.get("kind") == "DeclRefExpr":
            declaration = node.get("referencedDecl", {}).get("id")
            if declaration in variables and is_write(parents, node):
                written.add(variables[declaration])

    walk(body, [], visit)
    return written


def main():
    source_dir, clangxx = sys.argv[1], sys.argv[2]
    paths = []
    for layer in LAYERS:
        folder = os.path.join(source_dir, layer)
        for name in sorted(os.listdir(folder)):
            # The Windows backend's state lives only in a loaded DLL, which each test loads afresh.
            if name.endswith(".cpp") and not name.endswith("_win32.cpp"):
                paths.append(os.path.join(folder, name))
    with concurrent.futures.ProcessPoolExecutor(max_workers=4) as pool:
        units = list(pool.map(parse, paths, [source_dir] * len(paths), [clangxx] * len(paths)))

    owner = {name: unit for unit in units for name in unit[2]}
    module_state = next(unit for unit in units if unit[0] == "plugin/module_state.cpp")
    resets = module_state[2]["ResetModuleState"][0]

    reset_by = {}  # (file, variable) -> the reset that writes it
    for reset in sorted(resets):
        unit = owner.get(reset)
        if unit is None:
            sys.exit("ResetModuleState calls %s, which no file of the core defines" % reset)
        relative, _, functions = unit
        seen, pending = set(), [reset]
        while pending:
            function = pending.pop()
            if function in seen or function not in functions:
                continue
            seen.add(function)
            calls, written = functions[function]
            for variable in written:
                reset_by[(relative, variable)] = reset
            pending.extend(calls)

    problems = []
    found = set()
    for relative, variables, _ in units:
        for variable in sorted(variables):
            found.add((relative, variable))
            if (relative, variable) not in reset_by and (relative, variable) not in NOT_STATE:
                problems.append("%s: '%s' is not written by any reset that ResetModuleState calls"
                                % (relative, variable))
    for file, variable in sorted(set(NOT_STATE) - found):
        problems.append("%s: '%s' is listed as no state but is no writable variable there" % (file, variable))
    if problems:
        print("\n".join(problems))
        return 1
    print("%d writable variables in %d files: %d reset by ResetModuleState, %d listed as no state"
          % (len(found), len({file for file, _ in found}), len(found & set(reset_by)), len(found & set(NOT_STATE))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
