// editorState: the open editor files in tab order and the active one; openInEditor for the
// other views; the rule that picks the next active file when one closes; the text model of each
// open file (editorModels) and reloadOpenFile, which the files view calls after a download.
// The editor view makes the models with its Monaco and shows them.
import type * as Kit from 'monaco-editor';
import { backendApi } from '$lib/api';
import { appState } from '$lib/state/app.svelte';
import { editorKey, type RestoredFile } from '$lib/state/session';
import { baseName } from '$lib/files/tree';

/** An open file: what the session keeps of it, and whether it has unsaved changes. */
export interface EditorFile extends RestoredFile {
  dirty: boolean;
}

export const editorState = $state({ files: [] as EditorFile[], active: '' });

/** Opens a file of a site in the editor tab (read when it is first shown). */
export function openInEditor(siteId: string, rel: string): void {
  const key = editorKey(siteId, rel);
  if (!editorState.files.some((f) => f.key === key)) {
    editorState.files.push({ key, siteId, rel, name: baseName(rel), dirty: false });
  }
  editorState.active = key;
  appState.tab = 'editor';
}

/** Marks the open file `key` as changed since it was saved, or not. */
export function setDirty(key: string, dirty: boolean): void {
  const file = editorState.files.find((f) => f.key === key);
  if (file && file.dirty !== dirty) file.dirty = dirty;
}

/** Whether any open file has unsaved changes. */
export function hasDirtyFiles(): boolean {
  return editorState.files.some((f) => f.dirty);
}

/** The open files of site `siteId` that have unsaved changes, in tab order. */
export function dirtyFilesOf(files: EditorFile[], siteId: string): EditorFile[] {
  return files.filter((f) => f.siteId === siteId && f.dirty);
}

/**
 * What becomes active after the active file at `index` of site `siteId` was removed from
 * `files`: the file now at that position when it is of the same site, else the last file of
 * that site; none ("") when the site has no file left.
 */
export function nextActive(files: EditorFile[], index: number, siteId: string): string {
  const same = files.filter((f) => f.siteId === siteId);
  if (same.length === 0) return '';
  const at = files[Math.min(index, files.length - 1)];
  return at && at.siteId === siteId ? at.key : same[same.length - 1].key;
}

/** The text model of an open file, the version last saved, its view state and change listener;
 * `stamp` is what the file on disk was when the editor last read or wrote it. */
export interface EditorModel {
  model: Kit.editor.ITextModel;
  saved: number;
  stamp: string;
  view: Kit.editor.ICodeEditorViewState | null;
  listener: Kit.IDisposable;
}

// The models by file key. Two keys that name the same local file share one model, which is
// disposed with its last user.
const models = new Map<string, EditorModel>();
const modelUsers = new Map<Kit.editor.ITextModel, number>();

export const editorModels = {
  get: (key: string): EditorModel | undefined => models.get(key),
  has: (key: string): boolean => models.has(key),
  /** Keeps the model of the file `key`, one more user of it. */
  add(key: string, entry: EditorModel): void {
    models.set(key, entry);
    modelUsers.set(entry.model, (modelUsers.get(entry.model) ?? 0) + 1);
  },
  /** Lets go of the file `key`: its listener ends, its model goes with its last user. */
  remove(key: string): void {
    const entry = models.get(key);
    if (!entry) return;
    entry.listener.dispose();
    models.delete(key);
    const users = (modelUsers.get(entry.model) ?? 1) - 1;
    if (users > 0) return void modelUsers.set(entry.model, users);
    modelUsers.delete(entry.model);
    entry.model.dispose();
  },
  /** Disposes every model: the editor they were made with is gone. */
  clear(): void {
    for (const model of modelUsers.keys()) model.dispose();
    modelUsers.clear();
    models.clear();
  },
};

/**
 * When the open file `key` shows the text on disk again: "changed" while it has no unsaved
 * changes and the file changed on disk since the editor last read or wrote it, "clean" while
 * it has no unsaved changes, "discard" always (its unsaved changes are dropped).
 */
export type ReloadWhen = 'changed' | 'clean' | 'discard';

/**
 * Reads the file `key` from disk and shows its text, as `when` says; a file changed (when that
 * counts) or closed while the text was read is left alone.
 */
export async function reloadFromDisk(key: string, when: ReloadWhen): Promise<void> {
  const entry = models.get(key);
  const dirty = () => editorState.files.find((f) => f.key === key)?.dirty === true;
  const file = editorState.files.find((f) => f.key === key);
  if (!entry || !file || (when !== 'discard' && dirty())) return;
  const disk = await backendApi.fileRead(file.siteId, file.rel);
  if (models.get(key) !== entry || (when !== 'discard' && dirty())) return;
  if (when === 'changed' && disk.stamp === entry.stamp) return;
  entry.stamp = disk.stamp;
  entry.model.setValue(disk.text);
  entry.saved = entry.model.getAlternativeVersionId();
  setDirty(key, false);
}

/**
 * After a download replaced the local copy of `rel`, its open file shows the new text; a file
 * with unsaved changes, or one changed or closed while the text was read, is left alone.
 */
export async function reloadOpenFile(siteId: string, rel: string): Promise<void> {
  await reloadFromDisk(editorKey(siteId, rel), 'clean');
}
