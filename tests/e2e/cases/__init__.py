"""Every end-to-end case by name; each module keeps its own table."""
from . import prompt, quit, timeline, window

CASES = {}
for module in (prompt, quit, timeline, window):
    CASES.update(module.CASES)
