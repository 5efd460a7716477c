import { describe, expect, it } from 'vitest';
import type { CompareRow } from '$lib/types';
import {
  actionOptions,
  countRows,
  deleteQuestion,
  runCounts,
  rowWindow,
  runLists,
  setAll,
  shownPath,
  visibleRows,
  withDefaults,
  type SyncAction,
} from './syncRows';

const both = (rel: string, status: string): CompareRow => ({
  rel,
  status,
  localSize: 10,
  localMtime: 100,
  remoteSize: 10,
  remoteMtime: 200,
});
const localOnly = (rel: string, status = 'localOnly'): CompareRow => ({
  rel,
  status,
  localSize: 5,
  localMtime: 100,
  remoteSize: null,
  remoteMtime: null,
});
const remoteOnly = (rel: string, status = 'remoteOnly'): CompareRow => ({
  rel,
  status,
  localSize: null,
  localMtime: null,
  remoteSize: 7,
  remoteMtime: 300,
});

// Identity translation with placeholders filled, like a page without a language pack.
const t = (key: string, params: Record<string, unknown> = {}) =>
  key.replace(/\{(\w+)\}/g, (_m, name: string) => String(params[name]));

describe('starting actions', () => {
  it.each([
    ['same', 'skip'],
    ['probablySame', 'skip'],
    ['different', 'skip'],
    ['upload', 'upload'],
    ['download', 'download'],
    ['conflict', 'skip'],
    ['localOnly', 'upload'],
    ['remoteOnly', 'skip'],
    ['localDeleted', 'skip'],
    ['remoteDeleted', 'skip'],
  ])('a %s row starts with %s', (status, action) => {
    expect(withDefaults([both('a', status)])[0].action).toBe(action);
  });
});

describe('row actions', () => {
  it('offers actions by the sides that hold the file, in their order', () => {
    expect(actionOptions(both('a', 'conflict')).map((o) => o.action)).toEqual([
      'skip',
      'upload',
      'download',
      'delLocal',
      'delRemote',
    ]);
    expect(actionOptions(localOnly('a')).map((o) => o.action)).toEqual([
      'skip',
      'upload',
      'delLocal',
    ]);
    expect(actionOptions(remoteOnly('a', 'localDeleted')).map((o) => o.action)).toEqual([
      'skip',
      'download',
      'delRemote',
    ]);
  });

  it('bulk download leaves a local-only row alone; "none" resets deletes too', () => {
    const rows = withDefaults([localOnly('l'), remoteOnly('r'), both('b', 'different')]);
    rows[2].action = 'delRemote';
    setAll(rows, 'download');
    expect(rows.map((r) => r.action)).toEqual(['upload', 'download', 'download']);
    rows[0].action = 'delLocal';
    setAll(rows, 'skip');
    expect(rows.map((r) => r.action)).toEqual(['skip', 'skip', 'skip']);
  });
});

describe('rows whose state is not known', () => {
  it('a folder not read and a file whose absence is unknown offer no action and are never sent', () => {
    const folder: CompareRow = {
      rel: 'locked',
      status: 'unreadable',
      localSize: null,
      localMtime: null,
      remoteSize: null,
      remoteMtime: null,
      error: 'Ordner nicht lesbar: /locked: Server meldet: 550 Not enough privileges.',
    };
    const rows = withDefaults([
      folder,
      localOnly('locked/a.txt', 'incomplete'),
      localOnly('b.txt'),
    ]);
    expect(rows.map((r) => r.action)).toEqual(['skip', 'skip', 'upload']);
    expect(actionOptions(rows[1]).map((o) => o.action)).toEqual(['skip']);
    expect(actionOptions(rows[0]).map((o) => o.action)).toEqual(['skip']);
    setAll(rows, 'upload');
    expect(rows.map((r) => r.action)).toEqual(['skip', 'skip', 'upload']);
    rows[1].action = 'upload'; // even a forced action is not sent
    expect(runLists(rows)).toEqual({ uploads: ['b.txt'], downloads: [], deletes: [] });
  });
});

describe('shown rows and counts', () => {
  it('hides synchronised rows but counts them and their actions', () => {
    const rows = withDefaults([
      both('s', 'same'),
      both('p', 'probablySame'),
      both('q', 'probablySame'),
    ]);
    rows[1].action = 'upload';
    expect(visibleRows(rows, false)).toEqual([]);
    expect(visibleRows(rows, true)).toHaveLength(3);
    expect(countRows(rows)).toEqual({ up: 1, down: 0, del: 0, same: 2 });
  });

  it('names deletes in the run label only when there are some', () => {
    expect(runCounts({ up: 2, down: 1, del: 0, same: 0 })).toBe('(2 ↑ · 1 ↓)');
    expect(runCounts({ up: 0, down: 0, del: 3, same: 0 })).toBe('(0 ↑ · 0 ↓ · 3 ✕)');
  });

  it('shows a path relative to the scope, and one outside it in full', () => {
    expect(shownPath('docs/a/b.html', 'docs')).toBe('a/b.html');
    expect(shownPath('docsx/a.html', 'docs')).toBe('docsx/a.html');
    expect(shownPath('a.html', '')).toBe('a.html');
  });
});

describe('what a run sends', () => {
  const row = (r: CompareRow, action: SyncAction) => ({ ...r, action });

  it('sends deletes with forget only where the other side has no file', () => {
    const lists = runLists([
      row(both('a', 'different'), 'delLocal'),
      row(remoteOnly('b', 'localDeleted'), 'delRemote'),
      row(localOnly('c'), 'delLocal'),
      row(localOnly('d'), 'upload'),
      row(remoteOnly('e'), 'download'),
      row(localOnly('f'), 'download'),
    ]);
    expect(lists).toEqual({
      uploads: ['d'],
      downloads: ['e'],
      deletes: [
        { rel: 'a', side: 'local', forget: false },
        { rel: 'b', side: 'remote', forget: true },
        { rel: 'c', side: 'local', forget: true },
      ],
    });
  });

  it('asks with both counts and lists 20 deletes, then how many more', () => {
    const deletes = Array.from({ length: 25 }, (_, i) => ({
      rel: `f${i}`,
      side: i < 2 ? 'local' : 'remote',
      forget: false,
    }));
    const lines = deleteQuestion(deletes, t).split('\n');
    expect(lines[0]).toBe(
      '2 Datei(en) lokal in den Papierkorb verschieben und 23 Datei(en) auf dem Server endgültig löschen?',
    );
    expect(lines[1]).toBe('');
    expect(lines.slice(2, 4)).toEqual(['lokal: f0', 'lokal: f1']);
    expect(lines[21]).toBe('Server: f19');
    expect(lines.slice(22)).toEqual(['… und 5 weitere']);
  });
});

describe('the drawn window of a large compare', () => {
  // 10,000 rows of 24 px in a view of 480 px (20 rows): 20 extra rows on each side.
  it.each([
    ['the top', 0, { first: 0, last: 40 }],
    ['the middle', 24 * 5000, { first: 4980, last: 5040 }],
    ['a position between two rows', 24 * 5000 + 13, { first: 4980, last: 5041 }],
    ['the end', 24 * 9980, { first: 9960, last: 10000 }],
    ['past the end (a list that just became shorter)', 24 * 20000, { first: 9960, last: 10000 }],
  ])('draws at most a view and its margins at %s', (_where, scrollTop, expected) => {
    expect(rowWindow(scrollTop, 480, 10000)).toEqual(expected);
  });

  it('draws every row of a list shorter than the view', () => {
    expect(rowWindow(0, 480, 7)).toEqual({ first: 0, last: 7 });
  });

  it('counts and runs every row, drawn or not, after one action changed far down', () => {
    const rows = withDefaults(
      Array.from({ length: 10000 }, (_, i) =>
        i % 2 === 0 ? localOnly(`f/${i}.html`) : both(`f/${i}.html`, 'probablySame'),
      ),
    );
    const shown = visibleRows(rows, false);
    const { first, last } = rowWindow(0, 480, shown.length);
    shown[shown.length - 1].action = 'delLocal';
    expect([shown.length, last - first]).toEqual([5000, 40]);
    expect(countRows(rows)).toEqual({ up: 4999, down: 0, del: 1, same: 5000 });
    const lists = runLists(rows);
    expect([lists.uploads.length, lists.deletes]).toEqual([
      4999,
      [{ rel: 'f/9998.html', side: 'local', forget: true }],
    ]);
  });
});
