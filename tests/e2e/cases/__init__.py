"""Every end-to-end case by name; each module keeps its own table."""
from . import display, faults, keys, memcheck, placement, prompt, quit, stalls, storm, timeline, window

CASES = {}
for module in (display, faults, keys, memcheck, placement, prompt, quit, stalls, storm, timeline, window):
    CASES.update(module.CASES)
