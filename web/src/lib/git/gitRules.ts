// The git view's rules that need no screen: the typed status answer, the word for a change
// code, which controls are open, and the mapping from a path of the status (relative to the
// repository's top folder) to a path inside the site folder. Pure functions for GitView.
import { translate } from '$lib/i18n/translate.svelte';

export interface GitFile {
  code: string;
  path: string;
}

export interface GitStatus {
  isRepo: boolean;
  root: string;
  branch: string;
  upstream: string;
  ahead: number;
  behind: number;
  remoteUrl: string;
  files: GitFile[];
}

const meanings: Record<string, string> = {
  M: 'geändert',
  A: 'neu',
  D: 'gelöscht',
  R: 'umbenannt',
  '?': 'neu',
  U: 'Konflikt',
};

/** The word for a status code (its first character after trimming); unknown codes stand. */
export function changeMeaning(code: string): string {
  const first = code.trim().charAt(0);
  return Object.hasOwn(meanings, first) ? translate(meanings[first]) : code;
}

/** What the controls of the view may do with `status`, `message` and the busy flag. */
export interface GitControls {
  refresh: boolean;
  pull: boolean;
  push: boolean;
  commit: boolean;
  commitPush: boolean;
}

export function gitControls(status: GitStatus | null, message: string, busy: boolean): GitControls {
  const idle = !busy;
  const hasRemote = !!status && status.remoteUrl !== '';
  const commit = idle && !!status && message.trim() !== '' && status.files.length > 0;
  return {
    refresh: idle,
    pull: idle && !!status && status.upstream !== '',
    push: idle && hasRemote,
    commit,
    commitPush: commit && hasRemote,
  };
}

function withoutTrailingSlashes(path: string): string {
  return path.replace(/\/+$/, '');
}

/**
 * The path of the site folder below the repository's top folder ("" when it is the top folder
 * or does not lie under it). Compared as the file system does: case-sensitive, whole names.
 */
export function folderInRepo(root: string, localPath: string): string {
  const top = withoutTrailingSlashes(root);
  const folder = withoutTrailingSlashes(localPath);
  return folder.startsWith(top + '/') ? folder.slice(top.length + 1) : '';
}

/** The file a status row names: for a rename or copy, the new name after git's arrow. */
export function currentPath(file: GitFile): string {
  const kind = file.code.trim().charAt(0);
  if (kind !== 'R' && kind !== 'C') return file.path;
  const arrow = file.path.lastIndexOf(' -> ');
  return arrow < 0 ? file.path : file.path.slice(arrow + 4).replace(/^"+|"+$/g, '');
}

/**
 * `path` (relative to the repository's top folder) relative to the site folder, or null when
 * the file lies outside the site folder.
 */
export function toSiteRelative(root: string, localPath: string, path: string): string | null {
  const prefix = folderInRepo(root, localPath);
  if (prefix === '') return path;
  return path.startsWith(prefix + '/') ? path.slice(prefix.length + 1) : null;
}
