"""The end-to-end harness: a private X server, the invitation under test, its captured sound."""
