"""What the Python tests and the benchmarks share: where the built programs
are, how scripts are written, the rigs that run the programs (a scratch
folder, a pseudo-terminal, a sound server, DOSBox) and the one analyser of
recorded sound.

The tests find this package through PYTHONPATH, which CMake sets (see
tests/python_tests.cmake); a benchmark puts tests/pylib on its path itself.
"""
