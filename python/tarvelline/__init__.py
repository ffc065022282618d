"""Tarvelline: turns a source repository into context for large language models.

Every public name comes from the native module ``_tarvelline``.
"""
from . import _tarvelline
from ._tarvelline import *  # noqa: F401,F403

__all__ = list(_tarvelline.__all__)
__version__ = _tarvelline.__version__
