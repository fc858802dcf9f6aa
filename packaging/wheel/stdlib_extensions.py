"""Prints the standard library's extension modules (lib-dynload) that a
Python program loads, as files of another build of the same Python, so that
the loader guard can check what a foreign interpreter loads only later, at
an import, not at its start.

    stdlib_extensions.py LIB_DYNLOAD SOURCE...

Every module that SOURCE imports (at any depth of the file, so imports inside
functions count) is imported here, by this interpreter of the same version,
and each extension module from lib-dynload that this pulls in is printed as
the file of that name in LIB_DYNLOAD. The CJK codecs are added: a program
loads them by encoding name, with no import statement to see."""
import ast
import importlib
import pathlib
import sys
import sysconfig


def imported_names(source):
    tree = ast.parse(pathlib.Path(source).read_text(encoding="utf-8"), source)
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            yield from (alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            yield node.module


def main(lib_dynload, *sources):
    own_dynload = pathlib.Path(sysconfig.get_path("platstdlib")) / "lib-dynload"
    for name in sorted({name for source in sources for name in imported_names(source)}):
        try:
            importlib.import_module(name)
        except ImportError:
            pass  # the program's own package, or a module it imports only where it exists
    for name in ("_multibytecodec", "_codecs_cn", "_codecs_hk", "_codecs_iso2022", "_codecs_jp",
                 "_codecs_kr", "_codecs_tw"):
        importlib.import_module(name)
    loaded = {pathlib.Path(module.__file__).name.split(".")[0]
              for module in list(sys.modules.values())
              if getattr(module, "__file__", None) and pathlib.Path(module.__file__).parent == own_dynload}
    for name in sorted(loaded):
        matches = sorted(pathlib.Path(lib_dynload).glob(f"{name}.*.so"))
        if not matches:
            sys.exit(f"{lib_dynload} has no extension module {name}")
        print(matches[0])


if __name__ == "__main__":
    main(*sys.argv[1:])
