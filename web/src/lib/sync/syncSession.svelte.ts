// The state of one open sync view: the compared rows with their chosen actions, and the three
// steps compare, mark same and run. Answers for a site or scope no longer shown are dropped,
// and only the newest compare ends the busy state. Page thread only.
import { t, translateMessage } from '$lib/i18n/translate.svelte';
import type { LogLevel } from '$lib/state/app.svelte';
import type { CompareRow, SyncDelete } from '$lib/types';
import { deleteQuestion, runLists, withDefaults, type SyncRow } from './syncRows';

/** What a sync view needs of the back end and the page; tests give their own. */
export interface SyncDeps {
  compare(siteId: string, rel: string): Promise<CompareRow[]>;
  markSame(siteId: string, rels: string[]): Promise<number>;
  apply(
    siteId: string,
    uploads: string[],
    downloads: string[],
    deletes: SyncDelete[],
  ): Promise<number>;
  waitForJob(id: number): Promise<unknown>;
  confirm(message: string, options: { title: string; kind: 'warning' }): Promise<boolean>;
  log(message: string, level: LogLevel): void;
  currentSiteId(): string;
}

export class SyncSession {
  rows: SyncRow[] = $state([]);
  busy = $state(false);
  compared = $state(false);
  showSame = $state(false);

  #siteId = '';
  #scope = '';
  // Bumped by every compare: an answer whose number is not the newest is dropped.
  #compareNo = 0;
  // Bumped by every opening and by closing: a step that started before it stops there.
  #openingNo = 0;

  constructor(private deps: SyncDeps) {}

  /** Shows the site (and scope folder) afresh and compares it. */
  open(siteId: string, scope: string): void {
    this.#siteId = siteId;
    this.#scope = scope;
    this.#openingNo++;
    this.rows = [];
    this.compared = false;
    void this.compare();
  }

  /** The view went away: nothing that is still under way touches it again. */
  close(): void {
    this.#openingNo++;
    this.#compareNo++;
  }

  async compare(): Promise<void> {
    const mine = ++this.#compareNo;
    const siteId = this.#siteId;
    const scope = this.#scope;
    this.busy = true;
    try {
      const answer = await this.deps.compare(siteId, scope);
      if (mine !== this.#compareNo || siteId !== this.#siteId || scope !== this.#scope) return;
      this.rows = withDefaults(answer);
      this.compared = true;
      const withAction = this.rows.filter((r) => r.action !== 'skip').length;
      this.deps.log(
        t('Vergleich: {n} Dateien, {m} mit Aktion', { n: this.rows.length, m: withAction }),
        'ok',
      );
    } catch (e) {
      if (mine !== this.#compareNo) return;
      this.deps.log(`${t('Vergleich')}: ${translateMessage(e)}`, 'error');
    } finally {
      if (mine === this.#compareNo) this.busy = false;
    }
  }

  async markSame(): Promise<void> {
    const rels = this.rows.filter((r) => r.status === 'probablySame').map((r) => r.rel);
    if (rels.length === 0) return;
    const opening = this.#openingNo;
    this.busy = true;
    try {
      const n = await this.deps.markSame(this.#siteId, rels);
      this.deps.log(t('{n} Datei(en) als synchron markiert', { n }), 'ok');
    } catch (e) {
      this.deps.log(`${t('Markieren')}: ${translateMessage(e)}`, 'error');
      if (opening === this.#openingNo) this.busy = false;
      return;
    }
    if (opening === this.#openingNo) await this.compare();
  }

  async run(): Promise<void> {
    const { uploads, downloads, deletes } = runLists(this.rows);
    if (uploads.length + downloads.length + deletes.length === 0) return;
    const opening = this.#openingNo;
    const siteId = this.#siteId;
    if (deletes.length > 0) {
      const question = deleteQuestion(deletes, t);
      const ok = await this.deps.confirm(question, {
        title: t('Synchronisieren'),
        kind: 'warning',
      });
      if (!ok || opening !== this.#openingNo) return;
    }
    this.busy = true;
    let job: number;
    try {
      job = await this.deps.apply(siteId, uploads, downloads, deletes);
    } catch (e) {
      this.deps.log(`${t('Synchronisieren')}: ${translateMessage(e)}`, 'error');
      if (opening === this.#openingNo) this.busy = false;
      return;
    }
    // The job list logs the job's own errors and summary.
    await this.deps.waitForJob(job);
    if (opening !== this.#openingNo) return;
    if (this.deps.currentSiteId() === siteId) await this.compare();
    else this.busy = false;
  }
}
