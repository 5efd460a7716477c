// The page's checks of a new password before it is sent: at least 8 characters (UTF-16 code
// units, the web view's own length) and the repetition equal to it. Pure.

export const MIN_PASSWORD = 8;
export const MISMATCH = 'Die Passwörter stimmen nicht überein';

/** The German source text of the first problem of a new password, or none. */
export function newPasswordProblem(password: string, repeated: string): string | undefined {
  if (password.length < MIN_PASSWORD) return 'Mindestens 8 Zeichen';
  if (password !== repeated) return MISMATCH;
  return undefined;
}

/** What the master dialog's error line is made of, at one moment. */
export interface ErrorLineState {
  mode: 'setup' | 'unlock' | 'reset';
  /** The back end's refusal of the last step, already translated; empty when none. */
  refusal: string;
  /** The page's own check that stopped the last submit (a German source text), if any. */
  checked: string | undefined;
  password: string;
  repeated: string;
}

/**
 * The error line: the back end's refusal first; else the check that stopped the last submit,
 * only while the fields still fail it (a fixed password clears it); else, while a new
 * password is typed, the mismatch of the repetition. Page texts come as German source texts
 * (`translate` true) for the caller to translate.
 */
export function errorLine(s: ErrorLineState): { text: string; translate: boolean } | null {
  if (s.refusal) return { text: s.refusal, translate: false };
  if (s.checked && newPasswordProblem(s.password, s.repeated) === s.checked) {
    return { text: s.checked, translate: true };
  }
  if (s.mode !== 'unlock' && s.repeated !== '' && s.repeated !== s.password) {
    return { text: MISMATCH, translate: true };
  }
  return null;
}
