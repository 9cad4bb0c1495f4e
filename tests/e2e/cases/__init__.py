"""Every end-to-end case by name; each module keeps its own table."""
from . import timeline

CASES = {}
for module in (timeline,):
    CASES.update(module.CASES)
