-- Free calls belong to paid work. Before, every account (and sign-up has no limit) got its free
-- calls a day, so solve and add-backend were a way to the model that nobody paid for. Now a free
-- call is allowed only while the user's free calls of the last days stay under a number per paid
-- call of the same days, and under the daily cap: a user who never paid gets none. A call the
-- model did not answer is given back whole: its credit, and its place in these counts.

-- Both signatures change: the old ones go, so that no caller reaches a function without the rule.
drop function if exists public.charge_credit(uuid, text, integer, integer);
drop function if exists public.refund_credit(uuid);

-- What one call costs, decided and recorded at once. Solve and add-backend are free within the
-- rule above; anything else takes one credit in one conditional update, never below zero.
-- Answers 'charged', 'free', 'rate_limited', 'free_calls_used_up', 'free_cap_reached' or
-- 'insufficient_credits'; a refused call is neither charged nor counted.
create or replace function public.charge_credit(
    p_user_id uuid,
    p_operation text default null,
    p_calls_per_minute integer default 30,
    p_free_calls_per_day integer default 100,
    p_free_calls_per_paid_call integer default 10,
    p_free_call_days integer default 30)
returns text
language plpgsql
security definer
set search_path = ''
as $$
declare
    free_call constant boolean := coalesce(p_operation, '') in ('solve', 'add-backend');
    window_start constant timestamptz := now() - make_interval(days => greatest(p_free_call_days, 1));
    paid_calls bigint;
    free_calls bigint;
begin
    -- One call of a user at a time: the counts below and the writes that follow belong together.
    perform pg_advisory_xact_lock(hashtextextended('quelvo.generate:' || p_user_id::text, 0));
    delete from public.generate_calls
    where user_id = p_user_id and called_at <= window_start;
    if (select count(*) from public.generate_calls
        where user_id = p_user_id and called_at > now() - interval '1 minute') >= p_calls_per_minute then
        return 'rate_limited';
    end if;
    if free_call then
        select count(*) filter (where not free), count(*) filter (where free)
        into paid_calls, free_calls
        from public.generate_calls
        where user_id = p_user_id and called_at > window_start;
        if free_calls >= paid_calls * greatest(p_free_calls_per_paid_call, 0) then
            return 'free_calls_used_up';
        end if;
        if (select count(*) from public.generate_calls
            where user_id = p_user_id and free
              and called_at >= date_trunc('day', now(), 'UTC')) >= p_free_calls_per_day then
            return 'free_cap_reached';
        end if;
    else
        update public.profiles set credits = credits - 1
        where id = p_user_id and credits > 0;
        if not found then
            return 'insufficient_credits';
        end if;
    end if;
    insert into public.generate_calls (user_id, free) values (p_user_id, free_call);
    if free_call then
        return 'free';
    end if;
    return 'charged';
end
$$;

-- Gives back a call the model did not answer (a failure, no text, the caller gone): the credit
-- of a paid one, and the call itself, which then counts neither as paid nor as free.
create or replace function public.refund_credit(p_user_id uuid, p_operation text default null)
returns void
language plpgsql
security definer
set search_path = ''
as $$
declare
    free_call constant boolean := coalesce(p_operation, '') in ('solve', 'add-backend');
begin
    perform pg_advisory_xact_lock(hashtextextended('quelvo.generate:' || p_user_id::text, 0));
    if not free_call then
        update public.profiles set credits = credits + 1
        where id = p_user_id and credits is not null;
    end if;
    -- The calls of one kind differ only by their time: the latest stands for the one given back.
    delete from public.generate_calls
    where ctid = (select ctid from public.generate_calls
                  where user_id = p_user_id and free = free_call
                  order by called_at desc limit 1);
end
$$;

-- Supabase grants execute on new functions to anon and authenticated by default.
revoke all on function public.charge_credit(uuid, text, integer, integer, integer, integer)
    from public, anon, authenticated;
revoke all on function public.refund_credit(uuid, text) from public, anon, authenticated;
grant execute on function public.charge_credit(uuid, text, integer, integer, integer, integer)
    to service_role;
grant execute on function public.refund_credit(uuid, text) to service_role;
