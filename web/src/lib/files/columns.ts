// The file table's column widths before the user has set any: name and size fixed, the date
// column as wide as its own date format needs in the user-interface language. Pure.

export const NAME_WIDTH = 280;
export const SIZE_WIDTH = 80;
export const MIN_COLUMN = 50;
// A cell's padding left and right (8 px each), and room for rounding of the text's width.
const CELL_ROOM = 16 + 4;

/**
 * Texts the date column must fit: its heading and the widest times of the format (two-digit
 * day, month and hour in the morning and in the evening, for formats with AM and PM).
 */
export function dateSamples(format: Intl.DateTimeFormat, heading: string): string[] {
  const morning = new Date(2026, 11, 28, 10, 48);
  const evening = new Date(2026, 11, 28, 22, 48);
  return [heading, format.format(morning), format.format(evening)];
}

/** The date column's width for texts that `measure` (CSS pixels) gives the widths of. */
export function dateColumnWidth(samples: string[], measure: (text: string) => number): number {
  const widest = Math.max(0, ...samples.map(measure));
  return Math.max(MIN_COLUMN, Math.ceil(widest) + CELL_ROOM);
}

/** The widths of the name, size and date columns: the stored ones, else the defaults. */
export function columnWidths(stored: unknown, dateWidth: number): number[] {
  const valid =
    Array.isArray(stored) &&
    stored.length === 3 &&
    stored.every((w) => typeof w === 'number' && Number.isFinite(w) && w >= MIN_COLUMN);
  return valid ? (stored as number[]) : [NAME_WIDTH, SIZE_WIDTH, dateWidth];
}
