// The state of one files view and the actions on its items: the two panes, the coupled
// folders, the folder the sync view is open for, and opening, transferring, creating,
// renaming, copying, pasting, deleting, dropping and moving items. Created by FilesView; the
// back end, the dialogs, the log and the editor come in as `FilesDeps` so the actions run
// without them. Page thread only.
import { untrack } from 'svelte';
import type { BackendApi } from '$lib/api';
import { isBinaryName } from '$lib/format';
import { t, translateMessage } from '$lib/i18n/translate.svelte';
import type { ConfirmOptions } from '$lib/shell';
import type { Choice, LogLevel } from '$lib/state/app.svelte';
import type { FileEntry, Side, Site } from '$lib/types';
import { readableName } from './byteNames';
import type { Clipboard, TreeMemory } from './filesState.svelte';
import { PaneState } from './paneState.svelte';
import {
  baseName,
  deleteListText,
  droppedName,
  folderOf,
  joinRel,
  parentRel,
  prefixesOf,
  topMost,
  type Item,
} from './tree';

export type FilesApi = Pick<
  BackendApi,
  | 'localList'
  | 'remoteList'
  | 'localPath'
  | 'revealPath'
  | 'upload'
  | 'download'
  | 'localMkdir'
  | 'remoteMkdir'
  | 'localRename'
  | 'remoteRename'
  | 'localDelete'
  | 'remoteDelete'
  | 'copyItems'
  | 'dropPaths'
>;

/** What a files view needs of the back end and the page; tests give their own. */
export interface FilesDeps {
  api: FilesApi;
  /** The site shown, as it is now. */
  site(): Site;
  clipboard: { value: Clipboard | null };
  trees: {
    load(siteId: string): TreeMemory;
    save(siteId: string, memory: TreeMemory, linked: boolean): void;
  };
  confirm(message: string, options: ConfirmOptions): Promise<boolean>;
  askChoice(text: string, choices: Choice[]): Promise<string | null>;
  promptText(text: string, value?: string): Promise<string | null>;
  revealItem(path: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  log(message: string, level: LogLevel): void;
  waitForJob(id: number): Promise<{ state: string }>;
  /** The open editor file of `rel`, if any. */
  editorFile(siteId: string, rel: string): { name: string; dirty: boolean } | undefined;
  openInEditor(siteId: string, rel: string): void;
  reloadOpenFile(siteId: string, rel: string): Promise<void>;
}

/** A pane and a folder in it: where a drop lands. */
export interface DropTarget {
  side: Side;
  dir: string;
}

export const sideWord = (side: Side) => (side === 'local' ? t('lokal') : t('Server'));
const otherSide = (side: Side): Side => (side === 'local' ? 'remote' : 'local');
const bothSides: Side[] = ['local', 'remote'];

export class FilesSession {
  readonly panes: Record<Side, PaneState>;
  /** Opening or closing a folder does the same on both sides. */
  linked = $state(true);
  /** The folder the sync view is open for (the empty rel: the whole site), or null. */
  syncRoot: string | null = $state(null);
  #shownSiteId = '';

  constructor(
    private readonly deps: FilesDeps,
    linked: boolean,
  ) {
    this.panes = {
      local: new PaneState('local', deps.api.localList),
      remote: new PaneState('remote', deps.api.remoteList),
    };
    this.linked = linked;
  }

  /** The clipboard, while it holds items of the site shown. */
  get clip(): Clipboard | null {
    const value = this.deps.clipboard.value;
    return value && value.siteId === this.site.id ? value : null;
  }

  /** A new site brings back its open folders and selections, and closes the sync view. */
  show(siteId: string): void {
    if (siteId === this.#shownSiteId) return;
    this.#shownSiteId = siteId;
    const memory = this.deps.trees.load(siteId);
    const open = (list: string[]) => Object.fromEntries(list.map((r) => [r, true]));
    this.panes.local.restore(open(memory.local), memory.selLocal);
    this.panes.remote.restore(open(memory.remote), memory.selRemote);
    this.syncRoot = null;
  }

  /** Keeps the open folders, the selections and the coupling for the site shown. */
  remember(): void {
    const memory = {
      local: Object.keys(this.panes.local.expanded),
      remote: Object.keys(this.panes.remote.expanded),
      selLocal: $state.snapshot(this.panes.local.selected),
      selRemote: $state.snapshot(this.panes.remote.selected),
    };
    const linked = this.linked;
    untrack(() => this.deps.trees.save(this.site.id, memory, linked));
  }

  /** Logs a failed step as "<word>: <error>", both in the page's language. */
  fail(word: string, error: unknown): void {
    this.deps.log(`${t(word)}: ${translateMessage(error)}`, 'error');
  }

  async #run(word: string, body: () => Promise<void>): Promise<void> {
    try {
      await body();
    } catch (e) {
      this.fail(word, e);
    }
  }

  /** The site shown, as it is now. */
  get site(): Site {
    return this.deps.site();
  }

  setOpen(side: Side, rel: string, open: boolean): void {
    for (const s of this.linked ? bothSides : [side]) {
      if (open) this.panes[s].expanded[rel] = true;
      else delete this.panes[s].expanded[rel];
    }
  }

  collapseAll(side: Side): void {
    for (const s of this.linked ? bothSides : [side]) this.panes[s].expanded = {};
  }

  /** Opens the folder `dir` and its parents, selects it and brings it into sight. */
  showFolder(side: Side, dir: string): void {
    for (const p of prefixesOf(dir)) this.panes[side].expanded[p] = true;
    this.panes[side].selected = dir === '' ? [] : [{ rel: dir, isDir: true }];
    this.panes[side].reveal(dir);
  }

  /** Selects `items` (all in one folder), with that folder open, and brings the first into sight. */
  selectOn(side: Side, items: Item[]): void {
    if (items.length === 0) return;
    for (const p of prefixesOf(parentRel(items[0].rel))) this.panes[side].expanded[p] = true;
    this.panes[side].selected = items;
    this.panes[side].reveal(items[0].rel);
  }

  async #openLocal(rel: string): Promise<void> {
    if (isBinaryName(baseName(rel))) {
      await this.#run('Explorer', async () =>
        this.deps.revealItem(await this.deps.api.localPath(this.site.id, rel)),
      );
    } else {
      this.deps.openInEditor(this.site.id, rel);
    }
  }

  // The listed size of a server file, read again when the caller has no listing entry at hand.
  async #serverSize(rel: string, entry?: FileEntry): Promise<number> {
    if (entry) return entry.size;
    const listing = await this.deps.api.remoteList(this.site.id, parentRel(rel));
    return listing.find((e) => e.name === baseName(rel))?.size ?? 0;
  }

  // A local copy that holds work since its last transfer is replaced only when the user says
  // so, and then goes to the trash first; "open" keeps it and opens it as it is.
  async #askReplace(rel: string): Promise<'replace' | 'open' | null> {
    const question = t(
      '{name} wurde lokal seit der letzten Übertragung geändert. Mit der Server-Datei ersetzen? Die lokale Kopie kommt in den Papierkorb.',
      { name: baseName(rel) },
    );
    const answer = await this.deps.askChoice(question, [
      { value: 'replace', label: t('Mit Server-Datei ersetzen') },
      { value: 'open', label: t('Lokale Kopie öffnen'), primary: true },
    ]);
    return answer === 'replace' || answer === 'open' ? answer : null;
  }

  /** Opens a file: a local one in the editor (or the file manager), a server one downloaded first. */
  openFile(side: Side, rel: string, entry?: FileEntry): Promise<void> {
    if (side === 'local') return this.#openLocal(rel);
    return this.#run('Öffnen', async () => {
      const siteId = this.site.id;
      // A download would overwrite the local copy: unsaved editor changes are asked about.
      const open = this.deps.editorFile(siteId, rel);
      if (open?.dirty) {
        const question = t(
          '{name} hat ungespeicherte Änderungen. Mit der Server-Datei überschreiben?',
          { name: open.name },
        );
        if (!(await this.deps.confirm(question, { kind: 'warning' }))) return;
      }
      const api = this.deps.api;
      let answer = await api.download(siteId, [rel], await this.#serverSize(rel, entry));
      if (typeof answer !== 'number') {
        const choice = await this.#askReplace(rel);
        if (choice === 'open') return void (await this.#openLocal(rel));
        if (choice === null) return;
        await api.localDelete(siteId, [rel]);
        this.deps.log(t('{n} Element(e) lokal in den Papierkorb verschoben', { n: 1 }), 'ok');
        answer = await api.download(siteId, [rel]);
      }
      if (typeof answer !== 'number') return;
      const job = await this.deps.waitForJob(answer);
      if (job.state !== 'done') return;
      await this.deps.reloadOpenFile(siteId, rel);
      await this.#openLocal(rel);
    });
  }

  /** Uploads or downloads `items`; the other side then selects them. */
  transfer(side: Side, items = this.panes[side].selected): Promise<void> {
    const rels = items.map((i) => i.rel);
    if (rels.length === 0) return Promise.resolve();
    const label = side === 'local' ? 'Hochladen' : 'Herunterladen';
    return this.#run(label, async () => {
      if (side === 'local') await this.deps.api.upload(this.site.id, rels);
      else await this.deps.api.download(this.site.id, rels);
      this.panes[otherSide(side)].selected = items.map((i) => ({ ...i }));
    });
  }

  async newFolder(side: Side, dir: string): Promise<void> {
    const label =
      side === 'local' ? 'Name des neuen Ordners (lokal)' : 'Name des neuen Ordners (Server)';
    const name = await this.deps.promptText(t(label));
    if (!name) return;
    await this.#run('Ordner anlegen', async () => {
      const rel = joinRel(dir, name);
      if (side === 'local') await this.deps.api.localMkdir(this.site.id, rel);
      else await this.deps.api.remoteMkdir(this.site.id, rel);
      this.panes[side].reload();
    });
  }

  async rename(side: Side, item: Item): Promise<void> {
    // A name that is not UTF-8 is offered as it reads; a new name is typed text (UTF-8).
    const old = readableName(baseName(item.rel));
    const name = await this.deps.promptText(t('Neuer Name'), old);
    if (!name || name === old) return;
    await this.#run('Umbenennen', async () => {
      const to = joinRel(parentRel(item.rel), name);
      await this.#renameOn(side, item.rel, to);
      this.panes[side].selected = [];
      this.panes[side].reload();
    });
  }

  #renameOn(side: Side, from: string, to: string): Promise<null> {
    if (side === 'local') return this.deps.api.localRename(this.site.id, from, to);
    return this.deps.api.remoteRename(this.site.id, from, to);
  }

  copy(side: Side, items = this.panes[side].selected): void {
    if (items.length === 0) return;
    this.deps.clipboard.value = {
      siteId: this.site.id,
      side,
      items: items.map((i) => ({ ...i })),
    };
    const params = { n: items.length, side: sideWord(side) };
    this.deps.log(t('{n} Element(e) kopiert ({side})', params), 'info');
  }

  /** Pastes the clipboard into `dir`: a copy on its own side, else a transfer. */
  paste(side: Side, dir: string): Promise<void> {
    const c = this.clip;
    if (!c) return Promise.resolve();
    return this.#run('Einfügen', async () => {
      await this.deps.api.copyItems(this.site.id, c.side, c.items, side, dir);
      if (c.side === side) this.showFolder(side, dir);
      else this.selectOn(side, movedInto(dir, c.items));
    });
  }

  /** Deletes the top-most of `selection` once the user agrees: locally into the trash. */
  async remove(side: Side, selection = this.panes[side].selected): Promise<void> {
    const items = topMost(selection);
    if (items.length === 0) return;
    const n = items.length;
    const list = deleteListText(items, (more) => t('… und {n} weitere', { n: more }));
    const question =
      side === 'local'
        ? t('{n} Element(e) lokal in den Papierkorb verschieben?', { n })
        : t('{n} Element(e) auf dem Server endgültig löschen?', { n });
    const title = side === 'local' ? t('Lokal löschen') : t('Auf dem Server löschen');
    const text = `${question}\n\n${readableName(list)}`;
    if (!(await this.deps.confirm(text, { title, kind: 'warning' }))) return;
    await this.#run('Löschen', () => this.#deleteOn(side, items));
  }

  async #deleteOn(side: Side, items: Item[]): Promise<void> {
    const siteId = this.site.id;
    if (side === 'local') {
      await this.deps.api.localDelete(
        siteId,
        items.map((i) => i.rel),
      );
      const n = items.length;
      this.deps.log(t('{n} Element(e) lokal in den Papierkorb verschoben', { n }), 'ok');
    } else {
      for (const item of items) {
        await this.deps.api.remoteDelete(siteId, item.rel, item.isDir);
        this.deps.log(t('Gelöscht (Server): {path}', { path: item.rel }), 'ok');
      }
    }
    const parent = parentRel(items[0].rel);
    this.panes[side].selected = parent === '' ? [] : [{ rel: parent, isDir: true }];
    this.panes[side].reload();
  }

  /** Shows the local item `rel` in the system's file manager. */
  reveal(rel: string): Promise<void> {
    return this.#run('Explorer', async () =>
      this.deps.revealItem(await this.deps.api.revealPath(this.site.id, rel)),
    );
  }

  /** Opens the web address `url`; a failure is logged. */
  openUrl(url: string): Promise<void> {
    return this.deps.openUrl(url).catch((e) => this.fail('Im Browser öffnen', e));
  }

  /** The pane's own shortcuts; true when the key was one of them. */
  onKey(side: Side, e: KeyboardEvent): boolean {
    const sel = this.panes[side].selected;
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && e.key.toLowerCase() === 'c') this.copy(side);
    else if (ctrl && e.key.toLowerCase() === 'v')
      void this.paste(side, sel[0] ? folderOf(sel[0]) : '');
    else if (e.key === 'F2' && sel.length === 1) void this.rename(side, sel[0]);
    else if (e.key === 'Delete') void this.remove(side);
    else if (e.key === 'F5') this.panes[side].reload();
    else return false;
    return true;
  }

  /** Copies files dragged in from the system into a folder, once the user agrees. */
  async dropFiles(paths: string[], at: DropTarget): Promise<void> {
    const where = `${sideWord(at.side)}: /${readableName(at.dir)}`;
    const n = paths.length;
    const question =
      at.side === 'local'
        ? t('{n} Element(e) nach {where} kopieren?', { n, where })
        : t('{n} Element(e) nach {where} hochladen?', { n, where });
    const names = paths.map((p) => readableName(droppedName(p)));
    const text = `${question}\n${t('Gleichnamige Dateien werden überschrieben.')}\n\n${names.join('\n')}`;
    if (!(await this.deps.confirm(text, { title: t('Ablegen'), kind: 'info' }))) return;
    await this.#run('Ablegen', async () => {
      await this.deps.api.dropPaths(this.site.id, paths, at.side, at.dir);
      this.selectOn(
        at.side,
        names.map((name) => ({ rel: joinRel(at.dir, name), isDir: false })),
      );
    });
  }

  /** Items dragged from one pane: onto the other a transfer, within the same a move. */
  async dropItems(from: Side, dragged: Item[], at: DropTarget): Promise<void> {
    const items = topMost(dragged);
    if (at.side !== from) {
      await this.#run(at.side === 'remote' ? 'Hochladen' : 'Herunterladen', async () => {
        await this.deps.api.copyItems(this.site.id, from, items, at.side, at.dir);
        this.selectOn(at.side, movedInto(at.dir, items));
      });
      return;
    }
    await this.#run('Verschieben', () => this.#moveItems(from, items, at.dir));
  }

  // Each item is moved on its own: one whose name the folder holds already is left where it is.
  async #moveItems(side: Side, items: Item[], dir: string): Promise<void> {
    const listing: FileEntry[] =
      side === 'local'
        ? await this.deps.api.localList(this.site.id, dir)
        : await this.deps.api.remoteList(this.site.id, dir);
    const taken = new Set(listing.map((e) => e.name));
    const moved: Item[] = [];
    for (const item of items) {
      if (parentRel(item.rel) === dir) continue;
      const to = joinRel(dir, baseName(item.rel));
      if (taken.has(baseName(item.rel))) {
        const exists = t('«{to}» existiert bereits', { to: readableName(to) });
        this.deps.log(`${t('Verschieben')}: ${exists}`, 'error');
        continue;
      }
      try {
        await this.#renameOn(side, item.rel, to);
      } catch (e) {
        this.fail('Verschieben', e);
        continue;
      }
      const params = { side: sideWord(side), from: item.rel, to };
      this.deps.log(t('Verschoben ({side}): {from} → {to}', params), 'ok');
      moved.push({ rel: to, isDir: item.isDir });
    }
    this.panes[side].reload();
    if (moved.length > 0) this.selectOn(side, moved);
    else this.panes[side].selected = [];
  }
}

/** Where `items` stand once copied or moved into `dir`. */
function movedInto(dir: string, items: Item[]): Item[] {
  return items.map((i) => ({ rel: joinRel(dir, baseName(i.rel)), isDir: i.isDir }));
}
