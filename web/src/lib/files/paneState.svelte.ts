// The state of one pane of the files view, shared by the view and the pane: its open folders,
// the listings of the shown site's folders on the pane's side (with failures, folders under
// way and those slow to answer), its selection with the keyboard's focused row and range
// anchor, and the two things the view asks of the pane: list its open folders again, and
// bring a row into sight. The view calls reload and reveal; the pane attaches its refresh and
// reads the reveal it is asked for. Page thread only.
import { translateMessage } from '$lib/i18n/translate.svelte';
import type { FileEntry, Side } from '$lib/types';
import { repairSelection, type Item } from './tree';

/** Lists one folder of a site on the pane's side. */
export type ListFolder = (siteId: string, rel: string) => Promise<FileEntry[]>;

// A listing under way for longer than this is shown as loading.
const SLOW_LISTING = 500;

/** A request to bring a row into sight (the empty rel: the top); each request is new. */
export interface RevealRequest {
  rel: string;
}

export class PaneState {
  expanded: Record<string, boolean> = $state({});
  #selected: Item[] = $state([]);
  /** The row the keyboard is on, or null: then the last selected row. */
  cursor: string | null = $state(null);
  /** Where a Shift range starts, or null: then at the cursor. */
  anchor: string | null = $state(null);
  #revealing: RevealRequest | null = $state.raw(null);
  #refresh: (() => void) | null = null;
  /** The listed folders of the shown site by rel; a folder not here is not listed yet. */
  listings = $state.raw(new Map<string, FileEntry[]>());
  /** The folders whose last listing failed, with the error text. */
  errors = $state.raw(new Map<string, string>());
  /** The folders whose listing is under way. */
  loading = $state.raw(new Set<string>());
  /** The folders whose listing has been under way for longer than SLOW_LISTING. */
  slow = $state.raw(new Set<string>());
  #siteId = '';

  /** `listFolder` lists the folders of the pane's `side`. */
  constructor(
    readonly side: Side,
    private readonly listFolder: ListFolder,
  ) {}

  get selected(): Item[] {
    return this.#selected;
  }

  /** A new selection; the focused row and the anchor start over from it. */
  set selected(items: Item[]) {
    this.#selected = items;
    this.cursor = null;
    this.anchor = null;
  }

  /** Starts over with these open folders and this selection, and no reveal asked. */
  restore(expanded: Record<string, boolean>, selected: Item[]): void {
    this.expanded = expanded;
    this.selected = selected;
    this.#revealing = null;
  }

  /** Lists the open folders again; nothing while no pane shows this state. */
  reload(): void {
    this.#refresh?.();
  }

  /** Asks the pane to bring the row `rel` into sight, or its top for the empty rel. */
  reveal(rel: string): void {
    this.#revealing = { rel };
  }

  /** The last reveal asked for, none since the last restore; a pane that shows up takes it too. */
  get revealing(): RevealRequest | null {
    return this.#revealing;
  }

  /** Called by the pane that shows this state with its refresh; returns the detach. */
  attach(refresh: () => void): () => void {
    this.#refresh = refresh;
    return () => {
      if (this.#refresh === refresh) this.#refresh = null;
    };
  }

  /** Forgets every listing and failure: the pane shows the site `siteId` afresh. */
  showSite(siteId: string): void {
    this.#siteId = siteId;
    this.listings = new Map();
    this.errors = new Map();
  }

  /** Lists the root and the open folders again; the listings of closed folders are dropped. */
  refresh(): void {
    const kept = new Map<string, FileEntry[]>();
    for (const [rel, listing] of this.listings) {
      if (rel === '' || this.expanded[rel]) kept.set(rel, listing);
    }
    this.listings = kept;
    const again = [...kept.keys()];
    if (again.length === 0) again.push('');
    this.list(again);
  }

  /** Lists each of the folders `rels` that is not being listed already. */
  list(rels: Iterable<string>): void {
    for (const rel of rels) if (!this.loading.has(rel)) void this.load(rel);
  }

  /** The listing of `dir`: the one at hand when it did not fail, else asked for; null on failure. */
  async listingOf(dir: string): Promise<FileEntry[] | null> {
    const own = this.listings.get(dir);
    if (own && !this.errors.has(dir)) return own;
    try {
      return await this.listFolder(this.#siteId, dir);
    } catch {
      return null;
    }
  }

  /** Lists the folder `rel`; a failure is kept as its error and shows as an empty listing. */
  async load(rel: string): Promise<void> {
    const siteId = this.#siteId;
    this.loading = new Set(this.loading).add(rel);
    if (this.errors.has(rel)) this.errors = without(this.errors, rel);
    let listing: FileEntry[] = [];
    let error: string | undefined;
    const slowTimer = setTimeout(() => (this.slow = new Set(this.slow).add(rel)), SLOW_LISTING);
    try {
      listing = await this.listFolder(siteId, rel);
    } catch (err) {
      error = translateMessage(err);
    }
    clearTimeout(slowTimer);
    if (this.slow.has(rel)) this.slow = without(this.slow, rel);
    // The moment the answer arrived, for the benchmark of painting large folders.
    performance.clearMarks(`sk-listed:${this.side}`);
    performance.mark(`sk-listed:${this.side}`, { detail: { siteId, rel } });
    this.loading = without(this.loading, rel);
    // An answer for a site that is no longer shown is dropped.
    if (siteId !== this.#siteId) return;
    this.listings = new Map(this.listings).set(rel, listing);
    if (error !== undefined) this.errors = new Map(this.errors).set(rel, error);
    const repaired = repairSelection(this.selected, rel, listing);
    if (repaired) this.selected = repaired;
  }
}

/** A copy of the set or map without `key`. */
function without<T extends Set<string> | Map<string, unknown>>(from: T, key: string): T {
  const copy = (from instanceof Set ? new Set(from) : new Map(from)) as T;
  copy.delete(key);
  return copy;
}
