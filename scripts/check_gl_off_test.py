#!/usr/bin/env python3
"""Tests of scripts/check-gl-off on small ctest folders made for each case:
the script runs as the GlOffCheck test runs it, on what ctest lists there."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_GL_OFF = os.path.join(HERE, "check-gl-off")


def test_file_lines(name, arguments, environment, labels):
    """The lines of a CTestTestfile.cmake that declare one test, as the
    discovery and our GL-off file leave it. Its program is one that exists
    (ctest lists no command for a missing one): this Python."""
    command = " ".join('"%s"' % argument for argument in [sys.executable] + arguments)
    lines = ["add_test([=[%s]=] %s)" % (name, command)]
    properties = []
    if environment:
        properties.append('ENVIRONMENT "%s"' % ";".join(environment))
    if labels:
        properties.append('LABELS "%s"' % ";".join(labels))
    if properties:
        lines.append("set_tests_properties([=[%s]=] PROPERTIES %s)" % (name, " ".join(properties)))
    return lines


class CheckGlOffTest(unittest.TestCase):
    def check(self, tests):
        """Runs the script on a folder whose ctest lists `tests` (name, the
        arguments of its program, environment, labels): its exit status and
        what it printed."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        lines = []
        for test in tests:
            lines += test_file_lines(*test)
        with open(os.path.join(folder.name, "CTestTestfile.cmake"), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
        done = subprocess.run([sys.executable, CHECK_GL_OFF, folder.name], capture_output=True, text=True)
        self.assertEqual(done.stderr, "")
        return done.returncode, done.stdout.splitlines()

    def test_each_test_of_an_executable_has_gl_off_or_the_gl_label(self):
        resources = "GLIMMERBOX_RESOURCES=/src/resources"
        gtest = ["--gtest_filter=Suite.Case"]
        cases = [
            # (what, environment, labels, the line printed, or None)
            ("GL off", [resources, "GDK_GL=disable"], [], None),
            ("GL off, the variable alone", ["GDK_GL=disable"], [], None),
            ("labelled gl, with the machine's GL", [resources], ["gl"], None),
            ("labelled gl among others", [resources], ["slow", "gl"], None),
            ("neither", [resources], [], "Suite.Case (GL on)"),
            ("no environment at all", [], [], "Suite.Case (GL on)"),
            ("GL switched another way", [resources, "GDK_GL=always"], [], "Suite.Case (GL on)"),
            ("a label that only starts like gl", [resources], ["glx"], "Suite.Case (GL on)"),
            ("labelled gl with GL off", [resources, "GDK_GL=disable"], ["gl"],
             "Suite.Case (labelled gl, GL off)"),
        ]
        for what, environment, labels, printed in cases:
            with self.subTest(what):
                status, lines = self.check([("Suite.Case", gtest, environment, labels)])
                self.assertEqual(lines, [] if printed is None else ["check-gl-off: " + printed])
                self.assertEqual(status, 0 if printed is None else 1)

    def test_only_the_wrong_ones_are_named_and_other_commands_are_left_alone(self):
        gl_off = ["GDK_GL=disable"]
        status, lines = self.check([
            ("Fine.One", ["--gtest_filter=Fine.One"], gl_off, []),
            # A parameter printed with square brackets, which the discovery
            # leaves out of the lists the GL switch goes by.
            ("Sizes/Page.Fills/[1280 x 1024]", ["--gtest_filter=Sizes/Page.Fills/*"], [], []),
            ("Draws.WithGl", ["--gtest_filter=Draws.WithGl"], [], ["gl"]),
            ("Missed.Two", ["--gtest_filter=Missed.Two"], ["A=1"], []),
            # A script or a program, not a test executable's test.
            ("LayeringCheck", ["check-layers", "/src"], [], []),
        ])
        self.assertEqual(lines, ["check-gl-off: Sizes/Page.Fills/[1280 x 1024] (GL on)",
                                 "check-gl-off: Missed.Two (GL on)"])
        self.assertEqual(status, 1)

    def test_a_folder_without_tests_passes(self):
        self.assertEqual(self.check([]), (0, []))


if __name__ == "__main__":
    unittest.main()
