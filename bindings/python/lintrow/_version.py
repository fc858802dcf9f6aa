"""The package's version: the library's, which the tests check against the
header (include/Lintrow.h) and setup.py reads."""
__version__ = "1.1.0"
