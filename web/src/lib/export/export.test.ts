import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import { defaultExportName, exportGroups, exportHint, exportReady } from './export';

const site = (id: string, group: string) => ({ id, name: id, group }) as Site;

describe('exportGroups', () => {
  it('sorts named groups in German order and puts the unnamed group last', () => {
    const sites = [
      site('a', ''),
      site('b', 'Zürich'),
      site('c', 'Äpfel'),
      site('d', 'Bern'),
      site('e', 'Äpfel'),
    ];
    expect(exportGroups(sites).map((g) => [g.name, g.sites.map((s) => s.id)])).toEqual([
      ['Äpfel', ['c', 'e']],
      ['Bern', ['d']],
      ['Zürich', ['b']],
      ['', ['a']],
    ]);
  });
});

describe('exportHint and exportReady', () => {
  it.each([
    ['', '', undefined, false],
    ['1234567', '1234567', 'Mindestens 8 Zeichen', false],
    ['12345678', '', undefined, false],
    ['12345678', '12345679', 'Die Passwörter stimmen nicht überein', false],
    ['12345678', '12345678', undefined, true],
  ])('%j / %j', (password, repeated, hint, ready) => {
    expect(exportHint(password, repeated)).toBe(hint);
    expect(exportReady(2, password, repeated, false)).toBe(ready);
  });

  it('is not ready without a chosen site or while busy', () => {
    expect(exportReady(0, '12345678', '12345678', false)).toBe(false);
    expect(exportReady(1, '12345678', '12345678', true)).toBe(false);
  });
});

describe('defaultExportName', () => {
  it('uses the UTC date, which can differ from the local one near midnight', () => {
    const lateEvening = new Date(Date.UTC(2026, 11, 31, 23, 30));
    expect(defaultExportName([{ name: 'a' }, { name: 'b' }], lateEvening)).toBe(
      'sites-2026-12-31.twsites',
    );
  });

  it('turns every run of refused characters of a single site into one "_"', () => {
    const day = new Date(Date.UTC(2026, 0, 2, 12));
    expect(defaultExportName([{ name: 'Kunde: /Shop*?"<>|x\\y' }], day)).toBe(
      'Kunde_ _Shop_x_y-2026-01-02.twsites',
    );
  });
});
