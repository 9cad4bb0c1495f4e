"""The end-to-end harness: a private X server, the invitation under test, its captured sound.
Its checks are recorded as every harness's are, by tests/checks.py (on the path that CTest and
scripts/python give)."""
