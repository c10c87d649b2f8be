#!/usr/bin/env python3
"""Tests of scripts/check-layers on small trees made for each case."""
import os
import runpy
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The checker is a script without a .py name: run it as a module namespace.
check_layers = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "check-layers"), run_name="check_layers"))

README = """# Tree

| folder | what it holds |
|---|---|
| `framework/core/` | core |
| `platform/` | platform |
| `framework/core/win/` | desktop half of the core |
| `app/album/` | album |
| `app/album/win/` | desktop half of the album |
| `bench/` | benchmarks |
"""


class CheckLayersTest(unittest.TestCase):
    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        files = {"README.md": README, **files}
        for path in ["framework/core/x", "platform/x", "framework/core/win/x", "app/album/x",
                     "app/album/win/x", "bench/x"]:
            os.makedirs(os.path.join(folder.name, os.path.dirname(path)), exist_ok=True)
        for path, text in files.items():
            full = os.path.join(folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return check_layers.check(folder.name)

    def test_layers_come_from_the_readme_table_in_order(self):
        layers, _ = self.tree({})
        self.assertEqual(layers, ["framework/core", "platform", "framework/core/win", "app/album",
                                  "app/album/win"])

    def test_includes(self):
        cases = [
            # (file, text, number of problems)
            ("platform/A.cpp", '#include "framework/core/B.h"\n', 0),
            ("framework/core/win/A.cpp", '#include "platform/B.h"\n#include "framework/core/win/C.h"\n', 0),
            ("app/album/win/A.cpp", '#include "app/album/B.h"\n#include "GlimmerboxVersion.h"\n', 0),
            ("framework/core/A.cpp", '#include "platform/B.h"\n', 1),
            ("framework/core/A_test.cpp", '#include "framework/core/win/B.h"\n', 1),
            ("framework/core/testing/Helper.h", '#include "platform/testing/MainLoopFixture.h"\n', 1),
            ("app/album/A.cpp", '#include "app/album/win/B.h"\n', 1),
            ("platform/A.cpp", '#include "bench/BenchRequire.h"\n', 0),
            ("framework/core/A.cpp", "#include <glib.h>\n#include <gtk/gtk.h>\n#include <vector>\n", 2),
            ("app/album/A.cpp", "#include <gdk-pixbuf/gdk-pixbuf.h>\n#include <webkit2/webkit2.h>\n", 2),
            ("app/album/win/A.cpp", "#include <gtk/gtk.h>\n", 0),
            ("platform/A.cpp", "#include <gtk/gtk.h>\n", 0),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                _, problems = self.tree({path: text})
                self.assertEqual(len(problems), expected, problems)
                for problem in problems:
                    self.assertTrue(problem.startswith(path + ":"), problem)

    def test_the_command_fails_on_a_violation(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        os.makedirs(os.path.join(folder.name, "framework/core"))
        os.makedirs(os.path.join(folder.name, "platform"))
        with open(os.path.join(folder.name, "README.md"), "w") as out:
            out.write(README)
        self.assertEqual(check_layers.main(["check-layers", folder.name]), 0)
        with open(os.path.join(folder.name, "framework/core/A_test.cpp"), "w") as out:
            out.write('#include "platform/UiThread.h"\n')
        self.assertEqual(check_layers.main(["check-layers", folder.name]), 1)


if __name__ == "__main__":
    unittest.main()
