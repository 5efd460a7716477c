// editorState: the open editor files in tab order and the active one; openInEditor for the
// other views; the rule that picks the next active file when one closes. The editor view owns
// the text models; this module holds only what the tabs and the session need.
import { appState } from '$lib/state/app.svelte';
import { editorKey } from '$lib/state/session';

export interface EditorFile {
  key: string;
  siteId: string;
  rel: string;
  name: string;
  dirty: boolean;
}

export const editorState = $state({ files: [] as EditorFile[], active: '' });

export function fileName(rel: string): string {
  const cut = rel.lastIndexOf('/');
  return cut < 0 ? rel : rel.slice(cut + 1);
}

/** Opens a file of a site in the editor tab (read when it is first shown). */
export function openInEditor(siteId: string, rel: string): void {
  const key = editorKey(siteId, rel);
  if (!editorState.files.some((f) => f.key === key)) {
    editorState.files.push({ key, siteId, rel, name: fileName(rel), dirty: false });
  }
  editorState.active = key;
  appState.tab = 'editor';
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

/**
 * What the editor view offers other views once it is mounted: `reload` reads a clean open
 * file again after its local copy was replaced (a file with unsaved changes is left alone).
 */
export const editorHooks = {
  reload: async (_siteId: string, _rel: string): Promise<void> => {},
};
