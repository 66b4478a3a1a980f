#!/usr/bin/env python3
"""Holds the source tree to the layers of src/layers.txt.

Fails, listing every offence, when
- an include runs up the layers, or between two peers on one line;
- the folders' includes close a loop;
- a folder includes another folder's header without naming that folder's library in its
  own CMakeLists.txt (target_link_libraries);
- a folder holds more than one library, or holds sources but is not in the layers;
- a "pure" folder includes Qt, or a "no-widgets" folder includes Qt Widgets, Gui or the
  plotting library.

Usage: scripts/check-layers.py [ROOT]   (ROOT: the repository; default: this script's parent)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
WIDGET_HEADERS = re.compile(r'^(Qt(Widgets|Gui|PrintSupport|Svg)/|Q(Widget|Dialog|Main|Painter|Pixmap|Image|Color|Font|Pen|Brush|Application|Label|Push|Combo|Check|Line|Spin|Layout|HBox|VBox|Grid|Tab|Menu|Action|Tool|Status|Message|File|Plain|Text|Group|Splitter|Scroll|Frame|Abstract|Styled|Key|Mouse|Paint|Resize|Close|Show|Icon|Cursor|Desktop|Screen|Clipboard|Validator|Double|Int|Radio|Button|Slider|Progress|Form|Window|Palette|Style|Gui|Svg|Print)|qcustomplot)')
CORE_OK = {'QFile', 'QFileInfo', 'QFileDevice', 'QTextStream', 'QDir', 'QDateTime'}


def read_layers(root):
    """folder → (rank, tag), in the order of the file."""
    layers = {}
    path = os.path.join(root, 'src', 'layers.txt')
    rank = 0
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            for entry in line.split():
                folder, _, tag = entry.partition(':')
                if tag not in ('', 'pure', 'no-widgets'):
                    sys.exit(f'{path}: unknown tag "{tag}" of {folder}')
                layers[folder] = (rank, tag)
            rank += 1
    return layers


def sources(root, folder):
    base = os.path.join(root, folder)
    for name in sorted(os.listdir(base)):
        if name.endswith(('.h', '.cpp')):
            yield os.path.join(base, name)


def folder_of(root, path, folders):
    rel = os.path.relpath(os.path.dirname(path), root)
    return rel if rel in folders else None


def resolve(root, source, name):
    for base in (os.path.dirname(source), os.path.join(root, 'src')):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def cmake_targets(root, folder):
    """The libraries a folder defines and the libraries it links."""
    path = os.path.join(root, folder, 'CMakeLists.txt')
    if not os.path.isfile(path):
        return [], set()
    text = re.sub(r'#[^\n]*', '', open(path, encoding='utf-8').read())
    libraries = re.findall(r'add_library\(\s*([\w-]+)', text)
    links = set()
    for body in re.findall(r'target_link_libraries\(([^)]*)\)', text):
        links.update(body.split()[1:])
    return libraries, links


def find_loop(edges):
    """One loop among the folders, as a list of folders, or None."""
    state = {}

    def visit(node, trail):
        state[node] = 'open'
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 'open':
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                loop = visit(nxt, trail + [nxt])
                if loop:
                    return loop
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            loop = visit(node, [node])
            if loop:
                return loop
    return None


def check(root):
    layers = read_layers(root)
    problems = []

    # Every folder with sources under src/ is placed in the layers.
    for dirpath, _, files in os.walk(os.path.join(root, 'src')):
        rel = os.path.relpath(dirpath, root)
        if any(f.endswith(('.h', '.cpp')) for f in files) and rel not in layers:
            problems.append(f'{rel}: holds sources but is not in src/layers.txt')

    library_of = {}
    links_of = {}
    for folder in layers:
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append(f'{folder}: listed in src/layers.txt but missing')
            continue
        libraries, links = cmake_targets(root, folder)
        if len(libraries) > 1:
            problems.append(f'{folder}: holds {len(libraries)} libraries ({", ".join(libraries)}); '
                            'a folder is one library')
        library_of[folder] = libraries[0] if libraries else None
        links_of[folder] = links

    edges = {}
    for folder, (rank, tag) in layers.items():
        if folder not in library_of:
            continue
        for source in sources(root, folder):
            text = open(source, encoding='utf-8', errors='replace').read()
            shown = os.path.relpath(source, root)
            for kind, name in INCLUDE.findall(text):
                if kind == '<':
                    head = name.split('/')[0]
                    if tag == 'pure' and (head.startswith('Q') or head.startswith('qcustomplot')):
                        problems.append(f'{shown}: includes <{name}>, but {folder} uses no Qt')
                    elif tag == 'no-widgets' and WIDGET_HEADERS.match(name) and name not in CORE_OK:
                        problems.append(f'{shown}: includes <{name}>, but {folder} uses no widgets')
                    continue
                target = resolve(root, source, name)
                if target is None:
                    problems.append(f'{shown}: cannot find "{name}"')
                    continue
                other = folder_of(root, target, layers)
                if other is None or other == folder:
                    continue
                edges.setdefault(folder, set()).add(other)
                other_rank = layers[other][0]
                if other_rank > rank:
                    problems.append(f'{shown}: includes "{name}" from {other}, a layer above {folder}')
                elif other_rank == rank:
                    problems.append(f'{shown}: includes "{name}" from {other}, a peer of {folder}')
                library = library_of.get(other)
                if library and library not in links_of[folder]:
                    problems.append(f'{shown}: includes "{name}", but {folder}/CMakeLists.txt '
                                    f'does not link {library}')

    loop = find_loop(edges)
    if loop:
        problems.append('the folders include one another in a loop: ' + ' → '.join(loop))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    root = os.path.abspath(root)
    problems = sorted(set(check(root)))
    for p in problems:
        print(p)
    if problems:
        print(f'check-layers: {len(problems)} problem(s); the layers are in src/layers.txt')
        return 1
    print('check-layers: every include follows src/layers.txt')
    return 0


if __name__ == '__main__':
    sys.exit(main())
