// The sync view's rules, free of page state: each status's label and starting action, the
// actions a row offers, which rows show, the window of rows that is drawn, the counts, the
// bulk actions, and what a run sends.
import type { CompareRow, SyncDelete } from '$lib/types';

export type SyncAction = 'skip' | 'upload' | 'download' | 'delLocal' | 'delRemote';

export interface SyncRow extends CompareRow {
  action: SyncAction;
}

/** Label (a German key) and starting action of each status; no delete is ever proposed. */
export const STATUSES: Record<string, { label: string; action: SyncAction }> = {
  same: { label: 'Synchron', action: 'skip' },
  probablySame: { label: 'Gleiche Grösse (unbestätigt)', action: 'skip' },
  different: { label: 'Unterschiedlich (unbekannt)', action: 'skip' },
  upload: { label: 'Lokal geändert', action: 'upload' },
  download: { label: 'Server geändert', action: 'download' },
  conflict: { label: 'Beide geändert', action: 'skip' },
  localOnly: { label: 'Nur lokal', action: 'upload' },
  remoteOnly: { label: 'Nur Server', action: 'skip' },
  localDeleted: { label: 'Lokal gelöscht', action: 'skip' },
  remoteDeleted: { label: 'Auf Server gelöscht', action: 'skip' },
  // A folder a side could not read whole, and a file whose absence on a side lies below one:
  // nothing is known to act on.
  unreadable: { label: 'Ordner nicht lesbar', action: 'skip' },
  incomplete: { label: 'Unbekannt (Ordner nicht ganz gelesen)', action: 'skip' },
};

/** Rows whose state is not known: they offer no action. */
const isUnknown = (row: CompareRow) => row.status === 'unreadable' || row.status === 'incomplete';

export const hasLocal = (row: CompareRow) => row.localSize !== null;
export const hasRemote = (row: CompareRow) => row.remoteSize !== null;

/** The status's label key; an unknown status word shows as it is. */
export function statusLabel(status: string): string {
  return STATUSES[status]?.label ?? status;
}

export function withDefaults(rows: CompareRow[]): SyncRow[] {
  return rows.map((row) => ({ ...row, action: STATUSES[row.status]?.action ?? 'skip' }));
}

export interface ActionOption {
  action: SyncAction;
  sign: string;
  /** German key of the word; none for "skip", which shows the sign alone. */
  word?: string;
}

/** The actions a row offers, by which sides hold the file; a row whose state is not known
 * offers none. */
export function actionOptions(row: CompareRow): ActionOption[] {
  const options: ActionOption[] = [{ action: 'skip', sign: '–' }];
  if (isUnknown(row)) return options;
  if (hasLocal(row)) options.push({ action: 'upload', sign: '↑', word: 'Hochladen' });
  if (hasRemote(row)) options.push({ action: 'download', sign: '↓', word: 'Herunterladen' });
  if (hasLocal(row)) options.push({ action: 'delLocal', sign: '✕', word: 'Lokal löschen' });
  if (hasRemote(row))
    options.push({ action: 'delRemote', sign: '✕', word: 'Auf dem Server löschen' });
  return options;
}

export const isDelete = (action: SyncAction) => action === 'delLocal' || action === 'delRemote';

export function visibleRows<T extends CompareRow>(rows: T[], showSame: boolean): T[] {
  if (showSame) return rows;
  return rows.filter((r) => r.status !== 'same' && r.status !== 'probablySame');
}

/** The height of a drawn row in CSS pixels; every row has it, so the window is arithmetic. */
export const SYNC_ROW_HEIGHT = 24;
// Rows drawn above and below the visible part, so fast scrolling shows no gaps.
const OVERSCAN = 20;

/** The rows [first, last) of `total` that are drawn for a view of `viewHeight` pixels
 * scrolled to `scrollTop`; the rest are stood in for by spacers. */
export function rowWindow(
  scrollTop: number,
  viewHeight: number,
  total: number,
  rowHeight = SYNC_ROW_HEIGHT,
): { first: number; last: number } {
  // A position beyond the rows (the list just became shorter) counts as the end.
  const top = Math.max(0, Math.min(scrollTop, total * rowHeight - viewHeight));
  const first = Math.min(total, Math.max(0, Math.floor(top / rowHeight) - OVERSCAN));
  const last = Math.min(total, Math.ceil((top + Math.max(0, viewHeight)) / rowHeight) + OVERSCAN);
  return { first, last: Math.max(first, last) };
}

export interface SyncCounts {
  up: number;
  down: number;
  del: number;
  same: number;
}

/** Counts over all rows, hidden ones included. */
export function countRows(rows: SyncRow[]): SyncCounts {
  const counts = { up: 0, down: 0, del: 0, same: 0 };
  for (const r of rows) {
    if (r.action === 'upload') counts.up++;
    else if (r.action === 'download') counts.down++;
    else if (isDelete(r.action)) counts.del++;
    if (r.status === 'probablySame') counts.same++;
  }
  return counts;
}

/** The run button's counts: "(up ↑ · down ↓)", with " · del ✕" only when there are deletes. */
export function runCounts(c: SyncCounts): string {
  return `(${c.up} ↑ · ${c.down} ↓${c.del > 0 ? ` · ${c.del} ✕` : ''})`;
}

/** Sets `action` on the given (visible) rows; upload only where a local file is, download only
 * where a server file is. */
export function setAll(rows: SyncRow[], action: 'upload' | 'download' | 'skip'): void {
  for (const row of rows) {
    if (isUnknown(row)) continue;
    if (action === 'upload' && !hasLocal(row)) continue;
    if (action === 'download' && !hasRemote(row)) continue;
    row.action = action;
  }
}

export interface RunLists {
  uploads: string[];
  downloads: string[];
  deletes: SyncDelete[];
}

/** What a run sends, in row order; a delete forgets the history when the other side is empty. */
export function runLists(rows: SyncRow[]): RunLists {
  const lists: RunLists = { uploads: [], downloads: [], deletes: [] };
  for (const r of rows) {
    if (isUnknown(r)) continue;
    if (r.action === 'upload' && hasLocal(r)) lists.uploads.push(r.rel);
    else if (r.action === 'download' && hasRemote(r)) lists.downloads.push(r.rel);
    else if (r.action === 'delLocal' && hasLocal(r)) {
      lists.deletes.push({ rel: r.rel, side: 'local', forget: !hasRemote(r) });
    } else if (r.action === 'delRemote' && hasRemote(r)) {
      lists.deletes.push({ rel: r.rel, side: 'remote', forget: !hasLocal(r) });
    }
  }
  return lists;
}

const LISTED_DELETES = 20;

/** The delete confirmation: counts, a blank line, the first 20 deletes and how many more. */
export function deleteQuestion(
  deletes: SyncDelete[],
  t: (key: string, params?: Record<string, unknown>) => string,
): string {
  const local = deletes.filter((d) => d.side === 'local').length;
  const head = t(
    '{local} Datei(en) lokal in den Papierkorb verschieben und {remote} Datei(en) auf dem Server endgültig löschen?',
    { local, remote: deletes.length - local },
  );
  const lines = deletes
    .slice(0, LISTED_DELETES)
    .map((d) => `${t(d.side === 'local' ? 'lokal' : 'Server')}: ${d.rel}`);
  if (deletes.length > LISTED_DELETES) {
    lines.push(t('… und {n} weitere', { n: deletes.length - LISTED_DELETES }));
  }
  return [head, '', ...lines].join('\n');
}

/** A row's path as shown: relative to the scope when it lies inside it, else in full. */
export function shownPath(rel: string, scope: string): string {
  const prefix = scope + '/';
  return scope !== '' && rel.startsWith(prefix) ? rel.slice(prefix.length) : rel;
}
