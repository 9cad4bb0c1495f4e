"""The one way the test harnesses record a check.

A failed check is printed at once and kept with its message, and the run goes on, so one run
reports every fault it can see; the end of the run lists them all and gives the exit status
(0 when every check held, 1 otherwise). A check the run cannot go on without (no window to look
at, no recording to read) is a requirement: it raises Unfinished, and Checks.run records it as
one more failure and ends the run there.
"""


class Unfinished(AssertionError):
    """A failed requirement: the run cannot go on past it."""


class Checks:
    def __init__(self, name):
        self.name = name
        self.problems = []

    def expect(self, condition, message):
        """Records a failure unless condition holds; the run goes on. Returns condition."""
        if not condition:
            self.problems.append(message)
            print("FAILED: " + message, flush=True)
        return condition

    def require(self, condition, message):
        """As expect, but a failure ends the run (through Checks.run). Returns condition."""
        if not condition:
            raise Unfinished(message)
        return condition

    def note(self, message):
        """A figure or a finding for the log, whatever the outcome."""
        print(message, flush=True)

    def run(self, function, *arguments):
        """Calls function, records the requirement that stopped it if one did, and returns what it
        returned (a case may return its own status, as a skip)."""
        try:
            return function(*arguments)
        except AssertionError as problem:
            self.expect(False, str(problem))
            return None

    def finish(self):
        """The exit status, after a closing line with every failure listed."""
        if self.problems:
            print("%s: %d problem(s):" % (self.name, len(self.problems)))
            for problem in self.problems:
                print("  - " + problem)
            return 1
        print("%s: passed" % self.name)
        return 0
