// backendApi: one wrapper per command of the back end, each passing exactly its argument keys
// (an optional value that is not given goes as null). lang_list is called by the translation
// layer itself. Every wrapper rejects with the error text.
import { invoke } from './shell';
import type {
  CompareRow,
  CopyItem,
  FileEntry,
  FileText,
  GitStatus,
  ImportResult,
  Login,
  MasterStatus,
  Side,
  SaveResult,
  Site,
  SyncDelete,
  UpdateInfo,
} from './types';

/** An empty or missing password keeps the stored one: it is sent as null. */
const pw = (password?: string | null) => (password ? password : null);

export const backendApi = {
  appReady: () => invoke<null>('app_ready'),
  checkUpdate: () => invoke<UpdateInfo>('check_update'),

  masterStatus: () => invoke<MasterStatus>('master_status'),
  masterSetup: (password: string, email: string) =>
    invoke<null>('master_setup', { password, email }),
  masterUnlock: (password: string) => invoke<null>('master_unlock', { password }),
  masterLock: () => invoke<null>('master_lock'),
  masterChange: (current: string, password?: string | null, email?: string | null) =>
    invoke<null>('master_change', { current, password: password ?? null, email: email ?? null }),
  masterForgot: (lang: string) => invoke<string>('master_forgot', { lang }),
  masterReset: (code: string, password: string) => invoke<null>('master_reset', { code, password }),

  sitesList: () => invoke<Site[]>('sites_list'),
  siteSave: (site: Site, password?: string | null) =>
    invoke<Site>('site_save', { site, password: pw(password) }),
  siteDelete: (id: string) => invoke<null>('site_delete', { id }),
  siteSetGroup: (ids: string[], group: string) => invoke<null>('site_set_group', { ids, group }),
  siteTest: (site: Site, password?: string | null) =>
    invoke<string>('site_test', { site, password: pw(password) }),
  loginSave: (siteId: string, login: Login, password?: string | null) =>
    invoke<Site>('login_save', { siteId, login, password: pw(password) }),
  loginDelete: (siteId: string, loginId: string) =>
    invoke<Site>('login_delete', { siteId, loginId }),
  loginPassword: (siteId: string, loginId: string) =>
    invoke<string>('login_password', { siteId, loginId }),
  ftpPassword: (siteId: string) => invoke<string>('ftp_password', { siteId }),

  importDreamweaver: () => invoke<ImportResult>('import_dreamweaver'),
  importFolders: (root: string) => invoke<ImportResult>('import_folders', { root }),
  exportSites: (ids: string[], path: string, password: string) =>
    invoke<number>('export_sites', { ids, path, password }),
  importSites: (path: string, password: string) =>
    invoke<ImportResult>('import_sites', { path, password }),

  langInstall: (path: string) => invoke<string>('lang_install', { path }),
  langTemplate: (strings: string[]) => invoke<string>('lang_template', { strings }),

  localList: (siteId: string, rel: string) => invoke<FileEntry[]>('local_list', { siteId, rel }),
  remoteList: (siteId: string, rel: string) => invoke<FileEntry[]>('remote_list', { siteId, rel }),
  upload: (siteId: string, rels: string[]) => invoke<number>('upload', { siteId, rels }),
  /** With `serverSize` (opening one server file) no job starts while the local copy holds
   * changes since its last transfer (or, without a record, differs in size from it). */
  download: (siteId: string, rels: string[], serverSize: number | null = null) =>
    invoke<number | { localChanged: true }>('download', { siteId, rels, serverSize }),
  dropPaths: (siteId: string, paths: string[], side: Side, dest: string) =>
    invoke<number>('drop_paths', { siteId, paths, side, dest }),
  cancelJob: (id: number) => invoke<null>('cancel_job', { id }),
  cancelAllJobs: () => invoke<null>('cancel_all_jobs'),
  remoteDelete: (siteId: string, rel: string, isDir: boolean) =>
    invoke<null>('remote_delete', { siteId, rel, isDir }),
  remoteMkdir: (siteId: string, rel: string) => invoke<null>('remote_mkdir', { siteId, rel }),
  remoteRename: (siteId: string, from: string, to: string) =>
    invoke<null>('remote_rename', { siteId, from, to }),
  localDelete: (siteId: string, rels: string[]) => invoke<null>('local_delete', { siteId, rels }),
  localMkdir: (siteId: string, rel: string) => invoke<null>('local_mkdir', { siteId, rel }),
  localRename: (siteId: string, from: string, to: string) =>
    invoke<null>('local_rename', { siteId, from, to }),
  copyItems: (siteId: string, from: Side, items: CopyItem[], to: Side, dest: string) =>
    invoke<number>('copy_items', { siteId, from, items, to, dest }),
  revealPath: (siteId: string, rel: string) => invoke<string>('reveal_path', { siteId, rel }),
  openFolder: (siteId: string) => invoke<null>('open_folder', { siteId }),
  disconnect: (siteId: string) => invoke<null>('disconnect', { siteId }),

  syncCompare: (siteId: string, rel = '') => invoke<CompareRow[]>('sync_compare', { siteId, rel }),
  syncApply: (siteId: string, uploads: string[], downloads: string[], deletes: SyncDelete[] = []) =>
    invoke<number>('sync_apply', { siteId, uploads, downloads, deletes }),
  syncMarkSame: (siteId: string, rels: string[]) =>
    invoke<number>('sync_mark_same', { siteId, rels }),

  /** The text and the stamp of the file on disk that a later save compares against. */
  fileRead: (siteId: string, rel: string) =>
    invoke<FileText>('file_read', { siteId, rel, withStamp: true }),
  /** Saves only while the file still has the stamp `expect`; `null` writes whatever is there. */
  fileWrite: (siteId: string, rel: string, content: string, expect: string | null) =>
    invoke<SaveResult>('file_write', { siteId, rel, content, expect }),
  localPath: (siteId: string, rel: string) => invoke<string>('local_path', { siteId, rel }),

  gitStatus: (siteId: string) => invoke<GitStatus>('git_status', { siteId }),
  gitCommit: (siteId: string, message: string) => invoke<string>('git_commit', { siteId, message }),
  gitPush: (siteId: string) => invoke<string>('git_push', { siteId }),
  gitPull: (siteId: string) => invoke<string>('git_pull', { siteId }),
  gitInit: (siteId: string) => invoke<string>('git_init', { siteId }),
};

export type BackendApi = typeof backendApi;

/**
 * Guards against answers that were overtaken: `begin` starts a request and gives a check that
 * is true only while no later request of the same slot has started.
 */
export function latestOnly() {
  let generation = 0;
  return {
    begin(): () => boolean {
      const mine = ++generation;
      return () => mine === generation;
    },
  };
}
