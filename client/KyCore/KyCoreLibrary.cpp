// The shared library KyCore is made of its folders' object libraries; CMake wants
// one source of the library's own, and this file is it.
