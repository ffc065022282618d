#include <Python.h>
static PyModuleDef def = {PyModuleDef_HEAD_INIT, "_tarvelline", "Python module definition", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
PyMODINIT_FUNC PyInit__tarvelline(void) { return PyModule_Create(&def); }
