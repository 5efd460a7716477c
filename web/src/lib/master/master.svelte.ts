// The page's mirror of the back end's master-password state and the gate in front of every
// stored password: views reveal, copy and export only through masterGate / withMasterRetry.
// The record lives as long as the page; the page runs on one thread.
import { backendApi } from '$lib/api';
import { errorText } from '$lib/shell';

export type MasterDialogMode = 'setup' | 'unlock';

/** The back end's one refusal that the page recognises: the unlock window is closed. */
export const MASTER_REQUIRED = 'Master-Passwort erforderlich';

export const masterUiState = $state({
  // True until the first answer, so that no setup dialog opens before anything is known.
  configured: true,
  unlocked: false,
  email: '',
  dialog: null as MasterDialogMode | null,
});

// Callers of masterGate waiting for the open dialog; each is answered exactly once.
let masterWaiters: Array<(ok: boolean) => void> = [];

/** Reads master_status into masterUiState; a failing call keeps the record as it is. */
export async function refreshMasterStatus(): Promise<void> {
  try {
    const status = await backendApi.masterStatus();
    masterUiState.configured = status.configured;
    masterUiState.unlocked = status.unlocked;
    masterUiState.email = status.email;
  } catch {
    // The record keeps its values; the next refresh tries again.
  }
  if (!masterUiState.configured) masterUiState.dialog = 'setup';
}

/** True when stored passwords may be read now, after the user unlocked them if needed. */
export async function masterGate(): Promise<boolean> {
  await refreshMasterStatus();
  if (masterUiState.unlocked) return true;
  masterUiState.dialog = masterUiState.configured ? 'unlock' : 'setup';
  return new Promise((resolve) => masterWaiters.push(resolve));
}

/** Closes the dialog; every waiting gate gets `ok`, in the order in which they asked. */
export function finishMasterDialog(ok: boolean): void {
  masterUiState.dialog = null;
  if (ok) masterUiState.unlocked = true;
  const waiters = masterWaiters;
  masterWaiters = [];
  for (const answer of waiters) answer(ok);
  void refreshMasterStatus();
}

/**
 * Runs one command call; when the gate refused it, asks for the master password and runs it
 * exactly once more. Any other failure, or a dismissed dialog, passes on the first error.
 */
export async function withMasterRetry<T>(action: () => Promise<T>): Promise<T> {
  try {
    return await action();
  } catch (error) {
    if (errorText(error) !== MASTER_REQUIRED) throw error;
    masterUiState.unlocked = false;
    if (!(await masterGate())) throw error;
    return action();
  }
}

/** Closes the back end's unlock window; a failure is the caller's and changes nothing. */
export async function lockMaster(): Promise<void> {
  await backendApi.masterLock();
  masterUiState.unlocked = false;
}

const POLL_MS = 30_000;

/** Refreshes now and every 30 seconds; answers the function that stops the polling. */
export function startMasterPolling(): () => void {
  void refreshMasterStatus();
  const timer = setInterval(() => void refreshMasterStatus(), POLL_MS);
  return () => clearInterval(timer);
}
