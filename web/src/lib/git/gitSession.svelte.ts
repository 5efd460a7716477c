// What one visit of the git tab holds: the last status, the commit message, the busy flag and
// the output of the last action, and the steps that change them. Created by GitView; the
// commands and the log come in as `GitDeps` so the steps can run without a back end.
import type { LogLevel } from '$lib/state/app.svelte';
import type { GitStatus } from './gitRules';

export type GitActionName = 'Init' | 'Pull' | 'Push' | 'Commit';
export type GitCall = (siteId: string) => Promise<string>;

export interface GitDeps {
  status: (siteId: string) => Promise<GitStatus>;
  log: (msg: string, level: LogLevel) => void;
  errorText: (error: unknown) => string;
}

export class GitSession {
  status: GitStatus | null = $state(null);
  message = $state('');
  busy = $state(false);
  output = $state('');
  private siteId = '';

  constructor(private readonly deps: GitDeps) {}

  /** Starts over for another site: no status, no output; the message stays. */
  show(siteId: string): Promise<void> {
    this.siteId = siteId;
    this.status = null;
    this.output = '';
    return this.refresh();
  }

  /** Reads the status again; a failure is logged and the last status stays. */
  async refresh(): Promise<void> {
    const siteId = this.siteId;
    try {
      const answer = await this.deps.status(siteId);
      // An answer for a site no longer shown would paint the wrong repository.
      if (siteId === this.siteId) this.status = answer;
    } catch (e) {
      this.deps.log(`Git: ${this.deps.errorText(e)}`, 'error');
    }
  }

  /** Runs one git action of the current site, shows its answer or error, then refreshes. */
  async run(name: GitActionName, call: GitCall): Promise<void> {
    const siteId = this.siteId;
    this.busy = true;
    try {
      const answer = await call(siteId);
      if (siteId === this.siteId) this.output = answer;
      this.deps.log(`${name} OK`, 'ok');
      if (name === 'Commit') this.message = '';
    } catch (e) {
      const text = this.deps.errorText(e);
      if (siteId === this.siteId) this.output = text;
      this.deps.log(`${name}: ${text}`, 'error');
    }
    this.busy = false;
    await this.refresh();
  }

  /** Commits the message as typed, then pushes whether or not the commit went through. */
  async commitAndPush(commit: (siteId: string, message: string) => Promise<string>, push: GitCall) {
    await this.commit(commit);
    await this.run('Push', push);
  }

  commit(commit: (siteId: string, message: string) => Promise<string>): Promise<void> {
    const message = this.message;
    return this.run('Commit', (siteId) => commit(siteId, message));
  }
}
