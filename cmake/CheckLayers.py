#!/usr/bin/env python3
"""Holds the tree's includes (and, given the build's link graph, its link lines) to
the table of layers in cmake/layers.txt.

Usage: CheckLayers.py ROOT TABLE [LINK_GRAPH]

Every #include "..." (and every #include <...> that names a file of the tree) in a
C or C++ file below ROOT must point at the including file's own folder, or at a layer
below the including file's layer. An include of a layer above, or of another folder
on the same line of the table, fails with file, line and both layers; so does a file
whose folder the table does not name. LINK_GRAPH lines are
"<folder> <target> <folder> <target>" (written at configure time, "-" as the folder
of a library from outside the tree) and are held to the same rule; a target that the
table says keeps out of a library ("keeps-out TARGET LIBRARY...") must not reach it
through any chain of links. Exit status 0 when everything points down, 1 otherwise,
2 when the table cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp', '.inc', '.h.in')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class TableError(Exception):
    pass


class Layers:
    """The table: each folder's layer number, its siblings, and the pending entries."""

    def __init__(self, path):
        self.layer_of = {}
        self.pending_includes = set()
        self.pending_links = set()
        self.kept_out = {}
        number = 0
        with open(path, encoding='utf-8') as table:
            for line_number, line in enumerate(table, 1):
                words = line.split('#', 1)[0].split()
                if not words:
                    continue
                if words[0] == 'pending':
                    self.pending_includes.add(self._pair(words, path, line_number))
                elif words[0] == 'pending-link':
                    self.pending_links.add(self._pair(words, path, line_number))
                elif words[0] == 'keeps-out':
                    if len(words) < 3:
                        raise TableError(f'{path}:{line_number}: "keeps-out" takes a target '
                                         'and the libraries it keeps out of')
                    self.kept_out.setdefault(words[1], set()).update(words[2:])
                else:
                    number += 1
                    for folder in words:
                        folder = folder.strip('/')
                        if folder in self.layer_of:
                            raise TableError(f'{path}:{line_number}: {folder} is named twice')
                        self.layer_of[folder] = number
        if not self.layer_of:
            raise TableError(f'{path}: no layers')

    @staticmethod
    def _pair(words, path, line_number):
        if len(words) != 3:
            raise TableError(f'{path}:{line_number}: "{words[0]}" takes two names')
        return (words[1], words[2])

    def folder_of(self, relative_path):
        """The deepest folder of the table that holds relative_path, or None."""
        parts = relative_path.split('/')
        for length in range(len(parts), 0, -1):
            folder = '/'.join(parts[:length])
            if folder in self.layer_of:
                return folder
        return None

    def describe(self, folder):
        return f'{folder} (layer {self.layer_of[folder]})'

    def fault(self, from_folder, to_folder):
        """Why from_folder may not use to_folder, or None when it may."""
        if from_folder == to_folder:
            return None
        below, above = self.layer_of[to_folder], self.layer_of[from_folder]
        if below < above:
            return None
        if below == above:
            return 'a folder beside it on the same layer'
        return 'a layer above it'

    def fault_unless_pending(self, from_folder, to_folder, pair, pending, pending_seen):
        """Like fault, but None for a pair the table lets pend (noted in pending_seen)."""
        why = self.fault(from_folder, to_folder)
        if why is not None and pair in pending:
            pending_seen.add(pair)
            return None
        return why


def source_files(root):
    """Every C and C++ file below root, skipping build trees and hidden folders."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(
            name for name in subfolders
            if not name.startswith('.')
            and not os.path.exists(os.path.join(folder, name, 'CMakeCache.txt')))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def included_path(root, including, spelling, quoted):
    """The included file relative to root, or None when it is not a file of the tree.

    A quoted include is looked up beside the including file first, then from the root.
    A quoted name that is in neither place is a generated file of the including folder
    (the build writes those beside their users)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), spelling))
    if quoted and not beside.startswith('..') and os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, '/')
    from_root = os.path.normpath(spelling)
    if os.path.isfile(os.path.join(root, from_root)):
        return from_root.replace(os.sep, '/')
    if quoted and '/' not in spelling:
        return beside.replace(os.sep, '/')
    if quoted:
        return from_root.replace(os.sep, '/')
    return None


def check_includes(root, layers):
    faults, pending_seen = [], set()
    for path in source_files(root):
        from_folder = layers.folder_of(path)
        if from_folder is None:
            faults.append(f'{path}: its folder has no layer in the table')
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
            for line_number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, spelling = match.group(1) == '"', match.group(2)
                target = included_path(root, path, spelling, quoted)
                if target is None:
                    continue
                to_folder = layers.folder_of(target)
                if to_folder is None:
                    if quoted:
                        faults.append(f'{path}:{line_number}: includes {spelling}, '
                                      'whose folder has no layer in the table')
                    continue
                why = layers.fault_unless_pending(from_folder, to_folder, (path, spelling),
                                                  layers.pending_includes, pending_seen)
                if why is None:
                    continue
                faults.append(f'{path}:{line_number}: {layers.describe(from_folder)} includes '
                              f'{spelling} of {layers.describe(to_folder)}, {why}')
    return faults, pending_seen


def check_links(graph_path, layers):
    faults, pending_seen = [], set()
    links = {}
    with open(graph_path, encoding='utf-8') as graph:
        for line in graph:
            words = line.split()
            if len(words) != 4:
                continue
            from_folder_path, from_target, to_folder_path, to_target = words
            links.setdefault(from_target, []).append(to_target)
            if to_folder_path == '-':
                continue
            from_folder = layers.folder_of(from_folder_path)
            to_folder = layers.folder_of(to_folder_path)
            for folder, folder_path in ((from_folder, from_folder_path),
                                        (to_folder, to_folder_path)):
                if folder is None:
                    faults.append(f'{graph_path}: target folder {folder_path} '
                                  'has no layer in the table')
            if from_folder is None or to_folder is None:
                continue
            why = layers.fault_unless_pending(from_folder, to_folder, (from_target, to_target),
                                              layers.pending_links, pending_seen)
            if why is None:
                continue
            faults.append(f'{from_target} in {layers.describe(from_folder)} links '
                          f'{to_target} of {layers.describe(to_folder)}, {why}')
    for target, libraries in sorted(layers.kept_out.items()):
        if target not in links:
            faults.append(f'{target}: the table keeps it out of libraries, '
                          'but the build has no such target with links')
            continue
        for chain in chains_to(target, libraries, links):
            faults.append(f'{target} links {chain[-1]}, which the table keeps it out of: '
                          f'{" -> ".join(chain)}')
    return faults, pending_seen


def chains_to(start, wanted, links):
    """The shortest chain of links from start to each wanted library it reaches."""
    chains, seen, queue = [], {start}, [[start]]
    while queue:
        chain = queue.pop(0)
        for link in links.get(chain[-1], []):
            if link in seen:
                continue
            seen.add(link)
            if link in wanted:
                chains.append(chain + [link])
            queue.append(chain + [link])
    return chains


def main(arguments):
    if len(arguments) not in (2, 3):
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        return 2
    root, table = arguments[0], arguments[1]
    try:
        layers = Layers(table)
    except (OSError, TableError) as error:
        print(f'cannot read the table of layers: {error}', file=sys.stderr)
        return 2
    faults, pending_includes = check_includes(root, layers)
    pending_links = set()
    if len(arguments) == 3:
        link_faults, pending_links = check_links(arguments[2], layers)
        faults += link_faults
    for spelling in sorted(layers.pending_includes - pending_includes):
        print(f'note: pending include no longer found, remove it from the table: {" ".join(spelling)}')
    if len(arguments) == 3:
        for pair in sorted(layers.pending_links - pending_links):
            print(f'note: pending link no longer found, remove it from the table: {" ".join(pair)}')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) or link(s) run against the layers of {table}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
