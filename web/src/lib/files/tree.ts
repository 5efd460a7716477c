// Pure rules of the file panes and the files view: the rows of a lazily listed tree, path
// normalising for the path box, parents, the top-most items of a selection, the delete
// question's list, and which drags may drop where. No page state here.
import type { FileEntry } from '$lib/types';

export interface Item {
  rel: string;
  isDir: boolean;
}

export type Row =
  | { kind: 'entry'; rel: string; depth: number; entry: FileEntry }
  | { kind: 'info'; text: string; depth: number; error: boolean };

export interface TreeInput {
  listings: Map<string, FileEntry[]>;
  errors: Map<string, string>;
  expanded: Record<string, boolean>;
}

export interface TreeRows {
  rows: Row[];
  /** Folders that must be listed before they can be shown. */
  pending: string[];
}

export function joinRel(dir: string, name: string): string {
  return dir === '' ? name : `${dir}/${name}`;
}

/** The folder holding `rel`; the root for a top-level item. */
export function parentRel(rel: string): string {
  const cut = rel.lastIndexOf('/');
  return cut < 0 ? '' : rel.slice(0, cut);
}

export function baseName(rel: string): string {
  return rel.slice(rel.lastIndexOf('/') + 1);
}

/** The folder an item stands for: a folder itself, a file its parent. */
export function folderOf(item: Item): string {
  return item.isDir ? item.rel : parentRel(item.rel);
}

/** The rows of the tree, depth first from the root; `labels` gives the info texts. */
export function paneRows(
  input: TreeInput,
  labels: { loading: string; emptyRoot: string; empty: string },
): TreeRows {
  const rows: Row[] = [];
  const pending: string[] = [];
  const walk = (dir: string, depth: number) => {
    const listing = input.listings.get(dir);
    if (listing === undefined) {
      rows.push({ kind: 'info', text: labels.loading, depth, error: false });
      pending.push(dir);
      return;
    }
    const error = input.errors.get(dir);
    if (error !== undefined) {
      rows.push({ kind: 'info', text: error, depth, error: true });
      return;
    }
    if (listing.length === 0) {
      const text = dir === '' ? labels.emptyRoot : labels.empty;
      rows.push({ kind: 'info', text, depth, error: false });
    }
    for (const entry of listing) {
      const rel = joinRel(dir, entry.name);
      rows.push({ kind: 'entry', rel, depth, entry });
      if (entry.isDir && input.expanded[rel]) walk(rel, depth + 1);
    }
  };
  walk('', 0);
  return { rows, pending };
}

/** "\" to "/", runs of "/" to one, no leading "/". */
export function normalizePath(text: string): string {
  return text.replace(/\\/g, '/').replace(/\/+/g, '/').replace(/^\//, '');
}

/** The folder and name prefix a path-box text is completed in. */
export function splitForCompletion(text: string): { dir: string; prefix: string } {
  const norm = normalizePath(text);
  const cut = norm.lastIndexOf('/');
  return cut < 0
    ? { dir: '', prefix: norm }
    : { dir: norm.slice(0, cut), prefix: norm.slice(cut + 1) };
}

/** The jump target of a path-box text: normalised, without trailing "/". */
export function jumpTarget(text: string): string {
  return normalizePath(text).replace(/\/+$/, '');
}

/** Entries whose name starts with `prefix` (any case), at most 60, in listing order. */
export function suggestionsFor(listing: FileEntry[], prefix: string): FileEntry[] {
  const p = prefix.toLowerCase();
  const out: FileEntry[] = [];
  for (const e of listing) {
    if (out.length >= 60) break;
    if (e.name.toLowerCase().startsWith(p)) out.push(e);
  }
  return out;
}

/** Every folder from the top down to `rel` itself: "a/b" gives "a", "a/b". */
export function prefixesOf(rel: string): string[] {
  if (rel === '') return [];
  const parts = rel.split('/');
  return parts.map((_, i) => parts.slice(0, i + 1).join('/'));
}

/** The items not inside another listed folder, in their order. */
export function topMost(items: Item[]): Item[] {
  const dirs = items.filter((i) => i.isDir).map((i) => i.rel);
  return items.filter((i) => !dirs.some((d) => d !== i.rel && i.rel.startsWith(d + '/')));
}

/** The list under the delete question: 20 paths, folders with "/", and the rest counted. */
export function deleteListText(items: Item[], more: (n: number) => string): string {
  const lines = items.slice(0, 20).map((i) => (i.isDir ? `${i.rel}/` : i.rel));
  if (items.length > 20) lines.push(more(items.length - 20));
  return lines.join('\n');
}

/** Whether items dragged from `from` may drop into `dir` of side `to`. */
export function dropAllowed(items: Item[], from: string, to: string, dir: string): boolean {
  if (from !== to) return true;
  if (items.some((i) => i.isDir && (dir === i.rel || dir.startsWith(i.rel + '/')))) return false;
  return !items.every((i) => parentRel(i.rel) === dir);
}

/** The last component of a dropped system path (split at "\" and "/"). */
export function droppedName(path: string): string {
  const parts = path.split(/[\\/]/).filter((p) => p !== '');
  return parts[parts.length - 1] ?? path;
}

/** Selection repair: each selected item takes the folder flag of its listed entry. */
export function repairSelection(
  selected: Item[],
  dir: string,
  listing: FileEntry[],
): Item[] | null {
  let changed = false;
  const out = selected.map((item) => {
    if (parentRel(item.rel) !== dir) return item;
    const entry = listing.find((e) => e.name === baseName(item.rel));
    if (!entry || entry.isDir === item.isDir) return item;
    changed = true;
    return { rel: item.rel, isDir: entry.isDir };
  });
  return changed ? out : null;
}

/** The folders to reload for the changed `dirs`: each one's nearest listed ancestor. */
export function foldersToReload(
  dirs: Iterable<string>,
  listed: (rel: string) => boolean,
): string[] {
  const out = new Set<string>();
  for (let dir of dirs) {
    for (;;) {
      if (listed(dir)) {
        out.add(dir);
        break;
      }
      if (dir === '') break;
      dir = parentRel(dir);
    }
  }
  return [...out];
}
