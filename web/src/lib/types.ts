// Records of the back end as the page receives and sends them.

export interface Login {
  id: string;
  label: string;
  url: string;
  user: string;
  note: string;
  hasPassword: boolean;
}

export interface Site {
  id: string;
  name: string;
  localPath: string;
  host: string;
  port: number;
  user: string;
  remotePath: string;
  passive: boolean;
  exclude: string[];
  webUrl: string;
  uploadOnSave: boolean;
  hasPassword: boolean;
  source: string;
  logins: Login[];
  connections: number;
  group: string;
}

export interface FileEntry {
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
  link: boolean;
}

/** A file the editor read, with the stamp (size and time) it had then. */
export interface FileText {
  text: string;
  stamp: string;
}

/** A save that expected a stamp: not written when the file changed on disk meanwhile. */
export type SaveResult = { written: true; stamp: string } | { written: false };

export interface UpdateInfo {
  current: string;
  latest: string;
  url: string;
  newer: boolean;
}

export interface ImportResult {
  added: number;
  updated: number;
  skipped: number;
}

export interface MasterStatus {
  configured: boolean;
  unlocked: boolean;
  email: string;
}

export type Side = 'local' | 'remote';

export interface CopyItem {
  rel: string;
  isDir: boolean;
}

export interface SyncDelete {
  rel: string;
  side: string;
  forget: boolean;
}

export interface CompareRow {
  rel: string;
  status: string;
  localSize: number | null;
  localMtime: number | null;
  remoteSize: number | null;
  remoteMtime: number | null;
  /** Rows with the status "unreadable": the error line that names the folder. */
  error?: string;
}

export interface JobProgress {
  id: number;
  siteId: string;
  label: string;
  state: string;
  scanning: boolean;
  scanDir: string;
  total: number;
  done: number;
  failed: number;
  bytes: number;
  current: string[];
  errors: string[];
}

export interface ScanProgress {
  siteId: string;
  kind: string;
  rel: string;
  index: number;
  total: number;
  error: unknown;
}

export interface FsChanged {
  siteId: string;
  side: Side;
  dir: string;
}

export interface GitFile {
  [field: string]: unknown;
}

export interface GitStatus {
  [field: string]: unknown;
}
