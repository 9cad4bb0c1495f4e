"""Every end-to-end case by name; each module keeps its own table."""
from . import faults, keys, memcheck, prompt, quit, storm, timeline, window

CASES = {}
for module in (faults, keys, memcheck, prompt, quit, storm, timeline, window):
    CASES.update(module.CASES)
