import { describe, expect, it } from 'vitest';
import type { FileEntry } from '$lib/types';
import {
  deleteListText,
  dropAllowed,
  droppedName,
  foldersToReload,
  joinRel,
  jumpTarget,
  paneRows,
  repairSelection,
  splitForCompletion,
  suggestionsFor,
  topMost,
} from './tree';

const f = (name: string, isDir = false): FileEntry => ({
  name,
  isDir,
  size: 1,
  mtime: 0,
  link: false,
});
const labels = { loading: 'Lade …', emptyRoot: 'Ordner ist leer', empty: 'leer' };
const rowsOf = (
  listings: Record<string, FileEntry[]>,
  expanded: Record<string, boolean>,
  errors = {},
) =>
  paneRows(
    {
      listings: new Map(Object.entries(listings)),
      errors: new Map(Object.entries(errors)),
      expanded,
    },
    labels,
  );
const show = (r: ReturnType<typeof rowsOf>) =>
  r.rows.map((row) => `${row.depth}:${row.kind === 'entry' ? row.rel : `(${row.text})`}`);

describe('paneRows', () => {
  it('walks open folders depth first in listing order and asks for unlisted ones', () => {
    const r = rowsOf(
      { '': [f('b', true), f('a', true), f('z.txt')], b: [f('c', true)] },
      {
        b: true,
        'b/c': true,
        a: false,
      },
    );
    expect(show(r)).toEqual(['0:b', '1:b/c', '2:(Lade …)', '0:a', '0:z.txt']);
    expect(r.pending).toEqual(['b/c']);
  });

  it('shows the empty root, an empty subfolder and a failed folder as info rows', () => {
    expect(show(rowsOf({ '': [] }, {}))).toEqual(['0:(Ordner ist leer)']);
    const r = rowsOf(
      { '': [f('e', true), f('x', true)], e: [], x: [] },
      { e: true, x: true },
      { x: 'Kaputt' },
    );
    expect(show(r)).toEqual(['0:e', '1:(leer)', '0:x', '1:(Kaputt)']);
    expect(r.rows[3]).toMatchObject({ kind: 'info', error: true });
  });
});

describe('path box', () => {
  it.each([
    ['/a/b/re', 'a/b', 're'], // folder and prefix
    ['\\\\a\\\\b/', 'a/b', ''], // backslashes and runs of slashes
    ['readme', '', 'readme'], // the root
  ])('%s completes in %s with %s', (text, dir, prefix) => {
    expect(splitForCompletion(text)).toEqual({ dir, prefix });
  });

  it('jumps to the normalised path without its trailing slash', () => {
    expect(jumpTarget('//a//b/')).toBe('a/b');
    expect(jumpTarget('/')).toBe('');
  });

  it('suggests names by prefix in any case, at most 60', () => {
    expect(
      suggestionsFor([f('readme.txt'), f('Other'), f('READ.md')], 'READ').map((e) => e.name),
    ).toEqual(['readme.txt', 'READ.md']);
    const many = Array.from({ length: 80 }, (_, i) => f(`n${i}`));
    expect(suggestionsFor(many, 'n')).toHaveLength(60);
  });
});

describe('delete', () => {
  it('keeps only items not inside another selected folder', () => {
    const items = [
      { rel: 'a', isDir: true },
      { rel: 'a/x.txt', isDir: false },
      { rel: 'ab.txt', isDir: false },
    ];
    expect(topMost(items)).toEqual([items[0], items[2]]);
  });

  it('lists 20 paths and counts the rest', () => {
    const items = Array.from({ length: 25 }, (_, i) => ({ rel: `f${i}`, isDir: i === 0 }));
    const lines = deleteListText(items, (n) => `… und ${n} weitere`).split('\n');
    expect(lines).toHaveLength(21);
    expect(lines[0]).toBe('f0/');
    expect(lines[20]).toBe('… und 5 weitere');
  });
});

describe('dropAllowed', () => {
  const dir = { rel: 'a', isDir: true };
  const file = { rel: 'a/x.txt', isDir: false };
  it.each([
    [[dir], 'local', 'remote', 'a/b', true], // the other side always
    [[dir], 'local', 'local', 'a', false], // a folder onto itself
    [[dir], 'local', 'local', 'a/b', false], // into its own subfolder
    [[file], 'local', 'local', 'a', false], // already lies there
    [[file], 'local', 'local', '', true], // moves up
  ])('%j from %s to %s:%s is %s', (items, from, to, target, allowed) => {
    expect(dropAllowed(items, from, to, target)).toBe(allowed);
  });
});

describe('change reports', () => {
  it('reload the nearest listed folder once and drop folders with no listed ancestor', () => {
    const listed = new Set(['', 'a']);
    expect(foldersToReload(['a/b/c', 'a', 'a/x'], (r) => listed.has(r))).toEqual(['a']);
    expect(foldersToReload(['q'], () => false)).toEqual([]);
  });
});

describe('small rules', () => {
  it('joins a name to a folder, with no slash at the root', () => {
    expect(joinRel('', 'a')).toBe('a');
    expect(joinRel('x/y', 'a')).toBe('x/y/a');
  });

  it('names a dropped path by its last component', () => {
    expect(droppedName('C:\\Users\\me\\bild.png')).toBe('bild.png');
    expect(droppedName('/home/me/ordner/')).toBe('ordner');
  });

  it('repairs the folder flag of selected items from a new listing', () => {
    const sel = [
      { rel: 'd/x', isDir: false },
      { rel: 'y', isDir: false },
    ];
    expect(repairSelection(sel, 'd', [f('x', true)])).toEqual([
      { rel: 'd/x', isDir: true },
      sel[1],
    ]);
    expect(repairSelection(sel, 'd', [f('x')])).toBeNull();
  });
});
