import { describe, expect, it } from 'vitest';
import { DATE_TIME_OPTIONS as options } from '$lib/format';
import { columnWidths, dateColumnWidth, dateSamples } from './columns';

// A stand-in font: 7 px per character.
const measure = (text: string) => text.length * 7;

describe('dateColumnWidth', () => {
  it('fits the widest time of the format, with the cell padding', () => {
    const samples = dateSamples(new Intl.DateTimeFormat('en-US', options), 'Modified');
    expect(samples).toContain('12/28/2026, 10:48 PM');
    expect(dateColumnWidth(samples, measure)).toBe(20 * 7 + 20);
  });

  it('is narrower for a 24-hour format without AM and PM', () => {
    const de = dateSamples(new Intl.DateTimeFormat('de', options), 'Geändert');
    const en = dateSamples(new Intl.DateTimeFormat('en-US', options), 'Modified');
    expect(dateColumnWidth(de, measure)).toBe('28.12.2026, 22:48'.length * 7 + 20);
    expect(dateColumnWidth(de, measure)).toBeLessThan(dateColumnWidth(en, measure));
  });

  it('fits a heading wider than the dates', () => {
    expect(dateColumnWidth(['Zuletzt geändert am', '1.1.26'], measure)).toBe(19 * 7 + 20);
  });
});

describe('columnWidths', () => {
  it.each([
    ['nothing stored', null, [280, 80, 166]],
    ['widths the user set', [300, 90, 120], [300, 90, 120]],
    ['a list of another length', [300, 90], [280, 80, 166]],
    ['a width below the minimum', [300, 10, 120], [280, 80, 166]],
    ['not numbers', ['a', 'b', 'c'], [280, 80, 166]],
  ])('%s', (_what, stored, expected) => {
    expect(columnWidths(stored, 166)).toEqual(expected);
  });
});
