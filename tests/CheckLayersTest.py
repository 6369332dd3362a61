#!/usr/bin/env python3
"""The layering check on small trees: what it lets through and what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'cmake', 'CheckLayers.py')

TABLE = 'low\nmid/a mid/b\nhigh\n'


def run_checker(files, table=TABLE, graph=None):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as out:
                out.write(text)
        with open(os.path.join(root, 'layers.txt'), 'w', encoding='utf-8') as out:
            out.write(table)
        arguments = [sys.executable, CHECKER, root, os.path.join(root, 'layers.txt')]
        if graph is not None:
            with open(os.path.join(root, 'graph.txt'), 'w', encoding='utf-8') as out:
                out.write(graph)
            arguments.append(os.path.join(root, 'graph.txt'))
        done = subprocess.run(arguments, capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr


class IncludesAgainstTheTable(unittest.TestCase):
    # (what, files, lines added to the table, exit status, texts the output must hold)
    CASES = [
        ('down, beside and generated includes pass',
         {'low/L.h': '', 'mid/a/A.h': '#include "low/L.h"\n',
          'mid/a/A.cpp': '#include "A.h"\n#include "Generated.h"\n#include <vector>\n',
          'mid/a/deeper/D.cpp': '#include "mid/a/A.h"\n#include "../A.h"\n',
          'high/H.cpp': '  #  include "mid/a/A.h"\n#include "mid/b/B.h"\n'},
         '', 0, []),
        ('an upward include names file, line and both layers',
         {'high/H.h': '', 'low/L.cpp': '// first\n#include "high/H.h"\n'},
         '', 1, ['low/L.cpp:2: low (layer 1) includes high/H.h of high (layer 3), a layer above it']),
        ('an upward include written relative to the file is found as well',
         {'high/H.h': '', 'mid/a/A.cpp': '#include "../../high/H.h"\n'},
         '', 1, ['mid/a/A.cpp:1: mid/a (layer 2) includes ../../high/H.h of high (layer 3)']),
        ('an angle-bracket include of a file of the tree counts',
         {'high/H.h': '', 'low/L.cpp': '#include <high/H.h>\n'},
         '', 1, ['low/L.cpp:1: low (layer 1) includes high/H.h']),
        ('folders on one line may not include each other',
         {'mid/b/B.h': '', 'mid/a/A.cpp': '#include "mid/b/B.h"\n'},
         '', 1, ['mid/a (layer 2) includes mid/b/B.h of mid/b (layer 2), a folder beside it']),
        ('a folder the table does not name fails',
         {'stray/S.cpp': '#include "low/L.h"\n', 'low/L.h': ''},
         '', 1, ['stray/S.cpp: its folder has no layer in the table']),
        ('a pending include passes; a stale one is only noted',
         {'high/H.h': '', 'low/L.cpp': '#include "high/H.h"\n'},
         'pending low/L.cpp high/H.h\npending low/Gone.cpp high/H.h\n',
         0, ['note: pending include no longer found, remove it from the table: low/Gone.cpp high/H.h']),
    ]

    def test_cases(self):
        for what, files, table_lines, status, texts in self.CASES:
            with self.subTest(what):
                code, output = run_checker(files, TABLE + table_lines)
                self.assertEqual(code, status, output)
                for text in texts:
                    self.assertIn(text, output)


class LinksAgainstTheTable(unittest.TestCase):
    def test_an_upward_link_fails_unless_pending(self):
        graph = 'high velk_high low velk_low\nlow velk_low high velk_high\n'
        code, output = run_checker({}, graph=graph)
        self.assertEqual(code, 1, output)
        self.assertIn('velk_low in low (layer 1) links velk_high of high (layer 3), a layer above it',
                      output)
        self.assertNotIn('velk_high in high', output)

        code, output = run_checker({}, TABLE + 'pending-link velk_low velk_high\n', graph)
        self.assertEqual(code, 0, output)

    def test_a_library_kept_out_of_fails_through_any_chain(self):
        graph = ('mid/a velk_a low velk_low\nlow velk_low - SQLite::SQLite3\n'
                 'high velk_high - Qt6::Widgets\n')
        code, output = run_checker({}, TABLE + 'keeps-out velk_a Qt6::Widgets SQLite::SQLite3\n',
                                   graph)
        self.assertEqual(code, 1, output)
        self.assertIn('velk_a links SQLite::SQLite3, which the table keeps it out of: '
                      'velk_a -> velk_low -> SQLite::SQLite3', output)
        self.assertNotIn('Qt6::Widgets,', output)

        code, output = run_checker({}, TABLE + 'keeps-out velk_gone Qt6::Widgets\n', graph)
        self.assertEqual(code, 1, output)
        self.assertIn('velk_gone: the table keeps it out of libraries', output)


class TheTable(unittest.TestCase):
    def test_a_table_that_cannot_be_read_is_refused(self):
        for table in ('', 'low\nlow\n', 'low\npending only-one\n'):
            with self.subTest(table=table):
                code, output = run_checker({}, table)
                self.assertEqual(code, 2, output)
                self.assertIn('cannot read the table of layers', output)


if __name__ == '__main__':
    unittest.main()
