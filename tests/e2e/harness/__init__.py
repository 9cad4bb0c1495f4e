"""The end-to-end harness: a private X server, the invitation under test, its captured sound.
Its checks are recorded as every harness's are, by tests/checks.py, which this makes importable."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
