// The pure rules of the preferences dialog: the master-password change checks, the language
// picker's labels and the host named in the update note.
import type { LanguageEntry } from '$lib/i18n/translator';

/** The German source text of the first problem of a master-password change, or none. */
export function masterChangeProblem(password: string, repeated: string): string | undefined {
  if (password !== '' && password.length < 8) return 'Mindestens 8 Zeichen';
  // A repetition typed without a new password differs as well.
  if (password !== repeated) return 'Die Passwörter stimmen nicht überein';
  return undefined;
}

export function masterChangeDisabled(
  running: boolean,
  current: string,
  password: string,
  email: string,
): boolean {
  return running || current === '' || (password === '' && email.trim() === '');
}

/** The picker's label of a pack; `packWord` is the translated "Sprachpaket". */
export function languageLabel(entry: LanguageEntry, packWord: string): string {
  return entry.builtin ? entry.name : `${entry.name} (${packWord})`;
}

/** The host of the vendor's web service address, or the address itself when it is none. */
export function serviceHost(url: string): string {
  try {
    return new URL(url).host || url;
  } catch {
    return url;
  }
}

declare const __STAGEKEEPER_SERVICE_URL__: string | undefined;

/** The web service address the page was built with. */
export const serviceUrl: string =
  typeof __STAGEKEEPER_SERVICE_URL__ === 'string' ? __STAGEKEEPER_SERVICE_URL__ : '';
